#include "directory/djoin/ndr.h"

#include "base/format.h"
#include "directory/identifiers.h"

namespace zorv {

TNDRUnpackContext TNDRUnpackContext::Nested(std::string_view part) const {
  const size_t start = part.empty() ? 0 : static_cast<size_t>(part.data() - buffer_.data());
  TNDRUnpackContext nested(buffer_);
  nested.reader_ = TByteReader(buffer_.substr(0, start + part.size())).Seek(start);
  nested.ReadCustomHeader();
  return nested;
}

void TNDRUnpackContext::ReadCustomHeader() {
  constexpr std::string_view kCommonHeader("\x01\x10\x08\x00\xCC\xCC\xCC\xCC", 8);
  constexpr size_t kSize = 16;
  const size_t offset = reader_.Position();
  TByteReader header(Read(kSize));
  if (header.Read(8) != kCommonHeader || header.ReadLittleEndian<uint32_t>() > buffer_.size() - kSize ||
      header.ReadLittleEndian<uint32_t>() != 0) {
    throw ENdrError(Sprintf("Invalid Custom NDR Header at 0x%x", offset));
  }
}

std::string_view TNDRUnpackContext::Read(uint64_t count) {
  if (count > reader_.Remaining()) throw ENdrError("NDR context out of bounds");
  return reader_.Read(count);
}

std::string_view TNDRUnpackContext::ReadAligned(size_t alignment, uint64_t count) {
  Read((alignment - reader_.Position() % alignment) % alignment);
  return Read(count);
}

uint16_t TNDRUnpackContext::ReadWord() { return TByteReader(ReadAligned(2, 2)).ReadLittleEndian<uint16_t>(); }

uint32_t TNDRUnpackContext::ReadDword() {
  return TByteReader(ReadAligned(4, 4)).ReadLittleEndian<uint32_t>();
}

std::string_view TNDRUnpackContext::ReadGuid() { return ReadAligned(4, kGuidSize); }

std::string_view TNDRUnpackContext::ReadSid() {
  const uint32_t count = ReadDword();
  if (count <= kMaxSubAuthorities) {
    const std::string_view sid = Read(8 + 4 * count);
    if (SidToText(sid)) return sid;
  }
  throw ENdrError(Format("Invalid SID of % sub-authorities", count));
}

std::string_view TNDRUnpackContext::ReadWideString() {
  ReadDword();  // the maximum count
  ReadDword();  // the offset
  return Read(2 * uint64_t{ReadDword()});
}

void TNDRUnpackContext::ReadCount(uint32_t expected, std::string_view mismatch) {
  const uint32_t count = ReadDword();
  if (count != expected) throw ENdrError(Sprintf(mismatch, expected, count));
}

}  // namespace zorv
