// A text inside a signed executable. It travels in one more certificate of the Authenticode signature, which
// the signed hash does not cover: the signature stays valid, and so does not vouch for the text.
#pragma once

#include <string>
#include <string_view>

#include "base/errors.h"

namespace zorv {

class EStuffExe : public EError {
 public:
  using EError::EError;
};

class EUnsignedExe : public EStuffExe {
 public:
  using EStuffExe::EStuffExe;
};

// Writes a copy of the executable that carries the text. When it raises, no file has changed.
void StuffExeCertificate(const std::string& main_file, const std::string& new_file, std::string_view text);

// Empty for a signed executable that carries none.
std::string FindStuffExeCertificate(const std::string& path);

// "~0" becomes a zero byte, and "~" with any other character one "~".
std::string UnescapeZeroBytes(std::string_view text);

}  // namespace zorv
