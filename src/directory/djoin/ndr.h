// Reads NDR, in the form "type serialization version 1" of MS-RPCE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace zorv {

class ENdrError : public EError {
 public:
  using EError::EError;
};

// What a pointer points to follows the structure that holds it, so a caller reads the fixed part first and
// then, for each pointer that is set, the data. Views point into the buffer.
class TNDRUnpackContext {
 public:
  explicit TNDRUnpackContext(std::string_view buffer) : buffer_(buffer), reader_(buffer) {}

  // For a structure that is serialized by itself in a part of this buffer. Reads its header.
  TNDRUnpackContext Nested(std::string_view part) const;

  void ReadCustomHeader();
  std::string_view Read(uint64_t count);
  uint16_t ReadWord();
  uint32_t ReadDword();
  // Whether the pointer is set.
  bool ReadPointer() { return ReadDword() != 0; }
  std::string_view ReadGuid();
  std::string_view ReadSid();
  // UTF-16LE, with the terminating NUL if it has one.
  std::string_view ReadWideString();
  // The count before an array, which must be the one that its structure gave. `mismatch` takes both.
  void ReadCount(uint32_t expected, std::string_view mismatch);

 private:
  std::string_view ReadAligned(size_t alignment, uint64_t count);

  std::string_view buffer_;
  TByteReader reader_;
};

}  // namespace zorv
