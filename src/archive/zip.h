// What reading and writing ZIP archives share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/date_time.h"
#include "base/errors.h"
#include "base/text.h"
#include "platform/paths.h"

namespace zorv {

// An archive that is damaged, unsafe or beyond the reader. Trouble with files on disk raises ESystemError.
class EZipError : public EError {
 public:
  using EError::EError;
};

struct TZipEntry {
  bool IsFolder() const { return !name.empty() && IsPathSeparator(name.back()); }

  std::string name;  // as stored, in UTF-8
  uint64_t index = 0;
  uint64_t size = 0;
  uint64_t compressed_size = 0;
  uint32_t crc = 0;
  uint16_t method = 0;
  TDateTime modified;  // zero when the archive's date is out of range
};

// Gets 100 once, at the end. To cancel, throw: the error reaches the caller as it is, and no file is half
// done.
using TZipProgress = std::function<void(std::string_view text, int percent)>;

// The form in which names are compared: ASCII case does not count, and "\" is "/".
std::string ZipNameKey(std::string_view name);

}  // namespace zorv
