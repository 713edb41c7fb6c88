#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Lower-case hexadecimal; the reader takes either case.
std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view text);

// Standard Base64 with padding, and the URL-safe alphabet without it.
std::string ToBase64(std::string_view bytes);
std::string ToBase64Url(std::string_view bytes);

// Both readers take missing padding; the standard one also skips blanks and line breaks.
std::optional<std::string> FromBase64(std::string_view text);
std::optional<std::string> FromBase64Url(std::string_view text);

// Base32 of RFC 4648 with padding; the reader also takes lower case and missing padding.
std::string ToBase32(std::string_view bytes);
std::optional<std::string> FromBase32(std::string_view text);

// Writes every byte but letters, digits, "-._~" and those of `keep` as "%" and two upper-case digits.
std::string UrlEncode(std::string_view text, std::string_view keep = {});

// A "%" without two digits stays as it is. In forms and queries "+" is a blank.
std::string UrlDecode(std::string_view text, bool plus_is_blank = false);

}  // namespace zorv
