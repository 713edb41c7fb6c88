#pragma once

#include "platform/windows/win32.h"

#include <cstdint>
#include <optional>

namespace zorv {

// A key below HKEY_LOCAL_MACHINE, as 64-bit programs see it. One that could not be opened is false and has
// nothing in it.
class TRegistryKey {
 public:
  static TRegistryKey Open(std::string_view path);
  // For reading and writing; creates a missing key.
  static TRegistryKey Create(std::string_view path);
  // With all below it. False when it stays, or was not there.
  static bool Delete(std::string_view path);

  explicit operator bool() const { return static_cast<bool>(key_); }
  bool HasSubkey(std::string_view name) const;
  bool HasValue(std::string_view name) const;
  // Nothing for a value that is missing or of another type.
  std::optional<uint32_t> ReadInteger(std::string_view name) const;
  std::optional<std::string> ReadString(std::string_view name) const;

  // These raise ESystemError.
  void WriteInteger(std::string_view name, uint32_t value);
  void WriteString(std::string_view name, std::string_view text);
  // False when it stays, or was not there.
  bool DeleteValue(std::string_view name);

 private:
  static TRegistryKey OpenBelow(HKEY parent, std::string_view path, REGSAM rights);
  void Write(std::string_view name, DWORD type, const void* data, size_t size);

  TOwnedHandle<HKEY, RegCloseKey> key_;
};

}  // namespace zorv
