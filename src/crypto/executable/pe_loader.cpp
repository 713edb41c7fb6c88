#include "crypto/executable/pe_loader.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/format.h"

namespace zorv {
namespace {

constexpr size_t kDosHeaderSize = 64;
constexpr size_t kPeOffsetField = 0x3C;
constexpr size_t kPeHeaderSize = 24;  // the signature and the COFF header
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kDirectoryEntrySize = 8;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kDirectoryCountField32 = 92;
constexpr size_t kDirectoryCountField64 = 108;

constexpr std::pair<uint16_t, std::string_view> kMachines[] = {
    {0x14C, "I386"},   {0x8664, "Amd64"}, {0x1C0, "Arm"},    {0x1C4, "Arm"},        {0xAA64, "Arm64"},
    {0xA641, "Arm64"}, {0xA64E, "Arm64"}, {0x200, "IA64"},   {0x6232, "LoongArch"}, {0x6264, "LoongArch"},
    {0x5032, "RiscV"}, {0x5064, "RiscV"}, {0x5128, "RiscV"}, {0x169, "Mips"},       {0x266, "Mips"},
    {0x366, "Mips"},   {0x466, "Mips"},   {0x160, "Mips"},   {0x162, "Mips"},       {0x166, "Mips"},
    {0x168, "Mips"}};

}  // namespace

TPeLoader::TPeLoader(TFile file) : file_(std::move(file)), file_size_(file_.Size()) {
  try {
    ReadHeaders();
  } catch (const ETruncatedData&) {
    throw EPeCoffLoader(Format("% is not a PE executable", file_.Path()));
  }
}

void TPeLoader::ReadHeaders() {
  const std::string dos_header = ReadAt(0, kDosHeaderSize);
  const uint64_t start = TByteReader(dos_header).Seek(kPeOffsetField).ReadLittleEndian<uint32_t>();
  const std::string pe_header = ReadAt(start, kPeHeaderSize);
  TByteReader reader(pe_header);
  if (!dos_header.starts_with("MZ") || reader.Read(4) != std::string_view("PE\0\0", 4)) {
    throw EPeCoffLoader(Format("% is not a PE executable", file_.Path()));
  }
  machine_ = reader.ReadLittleEndian<uint16_t>();
  const auto section_count = reader.ReadLittleEndian<uint16_t>();
  reader.Skip(12);  // the time stamp and the symbol table
  const auto optional_header_size = reader.ReadLittleEndian<uint16_t>();
  ReadDirectories(start + kPeHeaderSize, optional_header_size);
  ReadSections(start + kPeHeaderSize + optional_header_size, section_count);
}

void TPeLoader::ReadDirectories(uint64_t offset, uint16_t header_size) {
  const std::string header = ReadAt(offset, header_size);
  TByteReader reader(header);
  const bool is_64_bit = reader.ReadLittleEndian<uint16_t>() == kPe32PlusMagic;
  const auto count =
      reader.Seek(is_64_bit ? kDirectoryCountField64 : kDirectoryCountField32).ReadLittleEndian<uint32_t>();
  while (directories_.size() < count && reader.Remaining() >= kDirectoryEntrySize) {
    const uint64_t entry_offset = offset + reader.Position();
    directories_.push_back({.address = reader.ReadLittleEndian<uint32_t>(),
                            .size = reader.ReadLittleEndian<uint32_t>(),
                            .entry_offset = entry_offset});
  }
}

void TPeLoader::ReadSections(uint64_t offset, uint16_t count) {
  const std::string table = ReadAt(offset, uint64_t{count} * kSectionHeaderSize);
  for (TByteReader headers(table); !headers.AtEnd();) {
    TByteReader header(headers.Read(kSectionHeaderSize));
    header.Skip(12);  // the name and the size in memory
    sections_.push_back({.address = header.ReadLittleEndian<uint32_t>(),
                         .file_size = header.ReadLittleEndian<uint32_t>(),
                         .file_offset = header.ReadLittleEndian<uint32_t>()});
  }
}

std::string_view TPeLoader::Architecture() const {
  for (const auto& [machine, name] : kMachines) {
    if (machine == machine_) return name;
  }
  return "Unknown";
}

TPeDirectory TPeLoader::Directory(size_t index) const {
  return index < directories_.size() ? directories_[index] : TPeDirectory();
}

std::string TPeLoader::ReadAt(uint64_t offset, uint64_t count) const {
  if (offset > file_size_ || count > file_size_ - offset) throw ETruncatedData();
  std::string bytes(static_cast<size_t>(count), '\0');
  for (std::span<char> rest = bytes; !rest.empty();) {
    const size_t got = file_.ReadAt(static_cast<int64_t>(offset + count - rest.size()), rest);
    if (got == 0) throw ETruncatedData();
    rest = rest.subspan(got);
  }
  return bytes;
}

std::string TPeLoader::ReadImage(uint64_t address, uint64_t count) const {
  for (const TPeSection& section : sections_) {
    if (address >= section.address && address - section.address + count <= section.file_size) {
      return ReadAt(section.file_offset + (address - section.address), count);
    }
  }
  throw ETruncatedData();
}

}  // namespace zorv
