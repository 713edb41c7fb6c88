#include "platform/windows/win32.h"

#include <winsvc.h>

#include "base/format.h"
#include "base/owners.h"
#include "native/testing.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/reboots.h"
#include "platform/services.h"
#include "platform/windows/com.h"
#include "platform/windows/registry.h"

namespace zorv {
namespace {

TEST(Services, StartStopAndStartType) {
  using TServiceHandle = TOwnedHandle<SC_HANDLE, CloseServiceHandle>;
  const std::string name = Format("zorv-tést-%", GetCurrentProcessId());
  EXPECT_EQ(GetServiceState(name), TServiceState::Unknown);
  EXPECT_FALSE(StartServiceAndWait(name) || GetServiceStartType(name) ||
               SetServiceStartType(name, TServiceStartType::Manual));

  const std::string program =
      '"' + JoinPath({ParentPath(HostExecutablePath()), "helpers", "idle_service.exe"}) + '"';
  const TServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  const TServiceHandle service(CreateServiceW(
      manager.Get(), ToWide(name).c_str(), nullptr, DELETE, SERVICE_WIN32_OWN_PROCESS, SERVICE_DISABLED,
      SERVICE_ERROR_IGNORE, ToWide(program).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(service);
  const TScopeExit remove([&] { DeleteService(service.Get()); });

  EXPECT_EQ(GetServiceStartType(name), TServiceStartType::Disabled);
  EXPECT_TRUE(SetServiceStartType(name, TServiceStartType::Manual));
  EXPECT_EQ(GetServiceStartType(name), TServiceStartType::Manual);
  EXPECT_FALSE(IsServiceRunning(name) || StopServiceAndWait(name));
  EXPECT_TRUE(StartServiceAndWait(name));
  EXPECT_TRUE(IsServiceRunning(name) && StartServiceAndWait(name));
  EXPECT_TRUE(StopServiceAndWait(name));
  EXPECT_EQ(GetServiceState(name), TServiceState::Stopped);
}

TEST(Registry, WritesReadsAndDeletes) {
  const std::string path = Format(R"(SOFTWARE\zorv-tést-%)", GetCurrentProcessId());
  const std::string text = "é" + std::string(1000, 'x');
  TRegistryKey::Create(path + "\\below").WriteInteger("number", 0xFFFFFFFE);
  TRegistryKey::Create(path).WriteString("text", text);
  EXPECT_EQ(TRegistryKey::Open(path + "\\below").ReadInteger("number"), 0xFFFFFFFE);
  EXPECT_EQ(TRegistryKey::Open(path).ReadString("text"), text);
  EXPECT_FALSE(TRegistryKey::Open(path).ReadInteger("text"));
  EXPECT_THAT(ERROR_OF(TRegistryKey::Open(path).WriteInteger("x", 1)), StartsWith("Unable to write"));
  EXPECT_TRUE(TRegistryKey::Delete(path));
  const TRegistryKey gone = TRegistryKey::Open(path);
  EXPECT_FALSE(gone || gone.HasValue("text") || gone.HasSubkey("below") || gone.ReadString("text"));
}

TEST(Reboots, FileRenamesCountOnlyOnRequest) {
  constexpr char kName[] = "PendingFileRenameOperations2";
  TRegistryKey key = TRegistryKey::Create(R"(SYSTEM\CurrentControlSet\Control\Session Manager)");
  key.WriteString(kName, "");
  EXPECT_TRUE(TextInList(kName, GetPendingRebootReasons(true)));
  EXPECT_FALSE(TextInList(kName, GetPendingRebootReasons(false)));
  EXPECT_TRUE(key.DeleteValue(kName));
  EXPECT_FALSE(TextInList(kName, GetPendingRebootReasons(true)));
}

TEST(Com, VariantsBecomeJson) {
  TVariant list;
  VARIANT* value = list.Receive();
  value->vt = VT_ARRAY | VT_VARIANT;
  value->parray = SafeArrayCreateVector(VT_VARIANT, 1, 5);
  auto* items = static_cast<VARIANT*>(value->parray->pvData);
  items[0].vt = VT_BSTR, items[0].bstrVal = ToBstr("é").Release();
  items[1].vt = VT_UI4, items[1].ulVal = 0xFFFFFFFF;
  items[2].vt = VT_BOOL, items[2].boolVal = VARIANT_TRUE;
  VarDecFromI8(int64_t{1} << 40, &items[3].decVal), items[3].vt = VT_DECIMAL;
  EXPECT_EQ(VariantToJson(list.Get()), R"(["é", 4294967295, true, 1099511627776, null])"_json);
}

TEST(Folders, TheSystemFolderHasTheKernel) {
  EXPECT_TRUE(FileExists(JoinPath({GetSystemDir(), "kernel32.dll"})));
}

}  // namespace
}  // namespace zorv
