// Values from the cryptographic random generator.
#pragma once

#include <cstddef>
#include <string>

namespace zorv {

std::string RandomBytes(size_t count);

// From five characters on, it holds letters of both cases and a punctuation mark.
std::string RandomPassword(size_t length);

// Capitals, digits and "_".
std::string RandomIdentifier(size_t length);

// A version 4 UUID, in lower case and without braces.
std::string RandomUuid();

}  // namespace zorv
