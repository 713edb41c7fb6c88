#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/errors.h"

namespace zorv {

// Data that ends before what it announces.
class ETruncatedData : public EError {
 public:
  ETruncatedData() : EError("Unexpected end of data") {}
};

// The one way to read bytes that come from outside: every step is checked against the end.
// Counts and offsets are 64 bits wide, so that sums of 32-bit fields cannot wrap on the way in.
class TByteReader {
 public:
  explicit TByteReader(std::string_view bytes) : bytes_(bytes) {}

  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return Remaining() == 0; }
  std::string_view Rest() const { return bytes_.substr(position_); }

  std::string_view Read(uint64_t count) {
    if (count > Remaining()) throw ETruncatedData();
    const std::string_view part = bytes_.substr(position_, static_cast<size_t>(count));
    position_ += part.size();
    return part;
  }

  void Skip(uint64_t count) { Read(count); }

  TByteReader& Seek(uint64_t position) {
    if (position > bytes_.size()) throw ETruncatedData();
    position_ = static_cast<size_t>(position);
    return *this;
  }

  uint8_t ReadByte() { return static_cast<uint8_t>(Read(1).front()); }
  uint8_t PeekByte() const { return TByteReader(*this).ReadByte(); }

  template <std::integral T>
  T ReadLittleEndian() {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= uint64_t{ReadByte()} << 8 * i;
    return static_cast<T>(value);
  }

  template <std::integral T>
  T ReadBigEndian() {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value = value << 8 | ReadByte();
    return static_cast<T>(value);
  }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

template <std::integral T>
void AppendLittleEndian(std::string& bytes, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) bytes += static_cast<char>(static_cast<uint64_t>(value) >> 8 * i);
}

template <std::integral T>
void AppendBigEndian(std::string& bytes, T value) {
  for (size_t i = sizeof(T); i-- > 0;) bytes += static_cast<char>(static_cast<uint64_t>(value) >> 8 * i);
}

// For C interfaces that take and give unsigned bytes.
inline const unsigned char* UnsignedData(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}
inline unsigned char* UnsignedBuffer(std::string& bytes) {
  return reinterpret_cast<unsigned char*>(bytes.data());
}
inline std::string_view ViewOfBytes(const void* data, size_t size) {
  return {static_cast<const char*>(data), size};
}

}  // namespace zorv
