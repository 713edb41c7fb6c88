#include "platform/windows/registry.h"

#include "platform/system_error.h"

namespace zorv {

TRegistryKey TRegistryKey::OpenBelow(HKEY parent, std::string_view path, REGSAM rights) {
  TRegistryKey key;
  RegOpenKeyExW(parent, ToWide(path).c_str(), 0, rights | KEY_WOW64_64KEY, key.key_.Receive());
  return key;
}

TRegistryKey TRegistryKey::Open(std::string_view path) {
  return OpenBelow(HKEY_LOCAL_MACHINE, path, KEY_READ);
}

TRegistryKey TRegistryKey::Create(std::string_view path) {
  TRegistryKey key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, ToWide(path).c_str(), 0, nullptr, 0,
                  KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.key_.Receive(), nullptr);
  return key;
}

bool TRegistryKey::Delete(std::string_view path) {
  if (path.empty()) return false;
  const TRegistryKey key = OpenBelow(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_SET_VALUE | DELETE);
  return key && RegDeleteTreeW(key.key_.Get(), nullptr) == ERROR_SUCCESS &&
         RegDeleteKeyExW(HKEY_LOCAL_MACHINE, ToWide(path).c_str(), KEY_WOW64_64KEY, 0) == ERROR_SUCCESS;
}

bool TRegistryKey::HasSubkey(std::string_view name) const {
  return key_ && OpenBelow(key_.Get(), name, KEY_READ);
}

bool TRegistryKey::HasValue(std::string_view name) const {
  return RegQueryValueExW(key_.Get(), ToWide(name).c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

std::optional<uint32_t> TRegistryKey::ReadInteger(std::string_view name) const {
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS result =
      RegGetValueW(key_.Get(), nullptr, ToWide(name).c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size);
  return result == ERROR_SUCCESS ? std::optional<uint32_t>(value) : std::nullopt;
}

std::optional<std::string> TRegistryKey::ReadString(std::string_view name) const {
  std::wstring text;
  LSTATUS result = ERROR_MORE_DATA;
  for (DWORD size = 256; result == ERROR_MORE_DATA;) {
    text.resize(size / sizeof(wchar_t) + 1);
    result =
        RegGetValueW(key_.Get(), nullptr, ToWide(name).c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &size);
  }
  return result == ERROR_SUCCESS ? std::optional(FromWide(text.c_str())) : std::nullopt;
}

void TRegistryKey::WriteInteger(std::string_view name, uint32_t value) {
  Write(name, REG_DWORD, &value, sizeof value);
}

void TRegistryKey::WriteString(std::string_view name, std::string_view text) {
  const std::wstring wide = ToWide(text);
  Write(name, REG_SZ, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
}

void TRegistryKey::Write(std::string_view name, DWORD type, const void* data, size_t size) {
  const LSTATUS result =
      RegSetValueExW(key_.Get(), ToWide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (result != ERROR_SUCCESS)
    throw ESystemError("Unable to write the registry value " + std::string(name), result);
}

bool TRegistryKey::DeleteValue(std::string_view name) {
  return RegDeleteValueW(key_.Get(), ToWide(name).c_str()) == ERROR_SUCCESS;
}

}  // namespace zorv
