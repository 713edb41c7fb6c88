#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "platform/files.h"

namespace zorv {

class EPeCoffLoader : public EError {
 public:
  using EError::EError;
};

struct TPeDirectory {
  uint32_t address = 0;
  uint32_t size = 0;
  uint64_t entry_offset = 0;  // where the file stores these two
};

struct TPeSection {
  uint32_t address = 0;
  uint32_t file_size = 0;
  uint32_t file_offset = 0;
};

// A Windows executable of 32 or 64 bits. Only what is asked for is read, since installers are large.
// A read that leaves the file raises ETruncatedData.
class TPeLoader {
 public:
  static constexpr size_t kResourceDirectory = 2;
  static constexpr size_t kSecurityDirectory = 4;

  // Raises EPeCoffLoader for another kind of file.
  explicit TPeLoader(TFile file);

  uint64_t FileSize() const { return file_size_; }
  // "I386", "Amd64", "Arm", "Arm64", "IA64", "LoongArch", "RiscV", "Mips" or "Unknown".
  std::string_view Architecture() const;
  // All zero for one that the file does not have.
  TPeDirectory Directory(size_t index) const;

  std::string ReadAt(uint64_t offset, uint64_t count) const;
  // The same by the address in the loaded image.
  std::string ReadImage(uint64_t address, uint64_t count) const;

 private:
  void ReadHeaders();
  void ReadDirectories(uint64_t offset, uint16_t header_size);
  void ReadSections(uint64_t offset, uint16_t count);

  TFile file_;
  uint64_t file_size_;
  uint16_t machine_ = 0;
  std::vector<TPeDirectory> directories_;
  std::vector<TPeSection> sections_;
};

}  // namespace zorv
