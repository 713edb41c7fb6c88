// A file that another program holds without sharing it.
#include "platform/windows/win32.h"
// After the system's headers.
#include "download/http/requests.h"
#include "native/testing.h"

namespace zorv {
namespace {

TEST(Requests, ProbeAFileUrlThatCannotBeOpened) {
  const TScratchFolder folder;
  const std::string path = folder.Write("held", "x");
  const THandle held(
      CreateFileW(ToWidePath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const std::string url = "file://localhost/" + path;
  const THttpResponse probed = ZorvWget_Try(url).response;
  EXPECT_EQ(probed.status, 666);
  EXPECT_THAT(probed.content, HasSubstr("held"));
  EXPECT_EQ(HttpGetRequest(url).status, 404);
}

}  // namespace
}  // namespace zorv
