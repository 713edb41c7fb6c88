// Documents and trees are one type here. These are the copies between them that filter members on the way.
#pragma once

#include <optional>

#include "base/json.h"

namespace zorv {

// The member names to keep; without a list, all are kept.
using TMemberFilter = std::optional<TStrings>;

// Adds the document's members or items to a target of the same kind, filtering at every depth.
void DocVariantToSuperObject(const TJson& document, TJson& target, const TMemberFilter& filter = {});

// A copy of an object or array. The filter reaches through arrays, but not into an object's members.
TJson SuperObjectToDocVariant(const TJson& tree, const TMemberFilter& filter = {});

// An array's items, or else the pieces of the value's text between commas, without the empty ones.
TStrings VariantToStringArray(const TJson& value);

inline TJson StringArrayToDocVariant(const TStrings& texts) { return texts; }

}  // namespace zorv
