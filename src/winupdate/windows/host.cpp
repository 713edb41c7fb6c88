#include "winupdate/host.h"

#include <windows.h>

#include <versionhelpers.h>

#include "base/format.h"
#include "common/run.h"
#include "platform/folders.h"
#include "platform/machine.h"
#include "platform/paths.h"
#include "platform/reboots.h"
#include "platform/system_error.h"
#include "platform/windows/com.h"
#include "platform/windows/registry.h"
#include "platform/wow64.h"
#include "sysinfo/wmi.h"
#include "winupdate/tools.h"
#include "winupdate/windows/dispatch.h"

namespace zorv {
namespace {

constexpr char kService[] = "wuauserv";

std::string OemToUtf8(std::string_view bytes) {
  std::wstring text(bytes.size(), L'\0');
  text.resize(MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), bytes.size(), text.data(), text.size()));
  return FromWide(text);
}

std::string ProductVersion(const std::wstring& file) {
  std::vector<char> resource(GetFileVersionInfoSizeW(file.c_str(), nullptr));
  if (resource.empty() || !GetFileVersionInfoW(file.c_str(), 0, resource.size(), resource.data())) return {};
  void* value = nullptr;
  UINT size = 0;
  if (!VerQueryValueW(resource.data(), LR"(\VarFileInfo\Translation)", &value, &size) || size < 4) return {};
  const auto* language = static_cast<const WORD*>(value);
  const std::wstring name =
      ToWide(Sprintf(R"(\StringFileInfo\%04x%04x\ProductVersion)", language[0], language[1]));
  return VerQueryValueW(resource.data(), name.c_str(), &value, &size) && size > 0
             ? FromWide(static_cast<const wchar_t*>(value))
             : "";
}

class TWindowsHost : public IUpdateHost {
 public:
  TAgentValue CreateAgentObject(const std::string& prog_id) override { return CreateDispatchObject(prog_id); }

  TWindowsVersion Version() override {
    const TSystemIdentity system = ReadSystemIdentity();
    return {system.windows_major, system.windows_minor, IsWindowsServer() != 0};
  }
  std::string SystemFolder() override { return GetSystemDir(); }
  std::string RunTool(const std::string& program, const TStrings& arguments,
                      std::chrono::milliseconds timeout) override {
    const TWow64RedirectionOff native_files;
    return OemToUtf8(RunAndWait(ToolCommandLine(program, arguments), {.timeout = timeout}));
  }
  std::string LibraryVersion(const std::string& name) override {
    return ProductVersion(ToWide(JoinPath({GetSystemDir(), name})));
  }
  TJsonArray QueryWmi(const std::string& class_name, const TStrings& properties) override {
    return WmiQuery(class_name, properties, "", kDefaultWmiNamespace);
  }
  bool IsRebootPending() override { return !GetPendingRebootReasons(false).empty(); }
  char DateSeparator() override {
    wchar_t text[8] = L"/";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE, text, std::size(text));
    return static_cast<char>(text[0]);
  }

  bool KeyExists(const std::string& key) override { return bool(TRegistryKey::Open(key)); }
  TJson ReadValue(const std::string& key, const std::string& name) override {
    const TRegistryKey opened = TRegistryKey::Open(key);
    if (const auto number = opened.ReadInteger(name)) return *number;
    const auto text = opened.ReadString(name);
    return text ? TJson(*text) : TJson();
  }
  void WriteValue(const std::string& key, const std::string& name, const TJson& value) override {
    TRegistryKey opened = TRegistryKey::Create(key);
    if (!opened) throw EError(Format("Unable to open the registry key % for writing", key));
    const int64_t* number = value.If<int64_t>();
    number ? opened.WriteInteger(name, static_cast<uint32_t>(*number))
           : opened.WriteString(name, value.AsText());
  }
  void DeleteKey(const std::string& key) override { TRegistryKey::Delete(key); }

  TServiceState ServiceState() override { return GetServiceState(kService); }
  std::optional<TServiceStartType> ServiceStartType() override { return GetServiceStartType(kService); }
  bool SetStartType(TServiceStartType type) override { return SetServiceStartType(kService, type); }
  bool StartUpdateService() override { return StartServiceAndWait(kService); }
  bool StopUpdateService() override { return StopServiceAndWait(kService); }

  TDateTime Now() override { return NowUtc(); }
  void Pause(std::chrono::milliseconds span) override { Sleep(static_cast<DWORD>(span.count())); }

 private:
  TComScope apartment_{COINIT_MULTITHREADED};
};

}  // namespace

std::unique_ptr<IUpdateHost> CreateUpdateHost() { return std::make_unique<TWindowsHost>(); }

}  // namespace zorv
