// The text over which a JSON object is signed. It is a wire format: docs/cryptography.md describes it.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace zorv {

// Writes what is not ASCII in a JSON text as "\u" escapes, in lower case.
std::string EscapeNonAscii(std::string_view json);

// The names in "signed_attributes", which is an array or one text with commas.
TStrings SignedAttributeNames(const TJsonObject& document);

// Covers the document's signed attributes, else the given names, else all. A missing member counts as null.
std::string SignedAttributesText(const TJsonObject& document, const TStrings& names = {});

// The same for a JSON text, but only an array of signed attributes counts, and missing members are left out.
std::string SerializeForSignature(std::string_view json);

}  // namespace zorv
