#include "crypto/ca_bundle.h"

#include "base/owners.h"
#include "common/base_dir.h"
#include "fixtures.h"
#include "native/environment.h"
#include "platform/files.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

TEST(CaBundle, IsExportedAgainOnlyWhenOldOrEmpty) {
  const TScratchFolder folder;
  const TScopedVariable user_folder("XDG_DATA_HOME", folder.Path());
  const TScopeExit restore([base = GetZorvBaseDir()] { SetZorvBaseDir(base); });
  SetZorvBaseDir(folder.Path());

  const std::string path = GetSystemCABundlePath();
  const TScopeExit remove([&] { RemoveFile(path); });
  const std::string exported = FileToString(path);
  EXPECT_GT(ReadPemCertificates(exported).size(), 50u);
  EXPECT_EQ(SystemStoreToPem("no such store"), "");

  folder.Write("ssl/server/cacert.pem", "");
  const auto after_export = [&](std::string_view content, std::chrono::minutes age) {
    StringToFile(path, content);
    SetFileDateUtc(path, NowUtc() - age);
    return FileToString(GetSystemCABundlePath(/*use_system_stores=*/true));
  };
  EXPECT_EQ(after_export("ten bytes.", 3h), "ten bytes.");
  EXPECT_TRUE(after_export("ten bytes.", 5h) == exported);
  EXPECT_TRUE(after_export("nine only", 1min) == exported);

  RemoveFile(path);
  CreateFolder(path);
  EXPECT_THAT(ERROR_OF(ExportSystemCertStoresToPem()),
              StartsWith("Unable to export the system's certificates"));
  RemoveEmptyFolder(path);
}

}  // namespace
}  // namespace zorv
