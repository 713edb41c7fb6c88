// Files that even root cannot open.
#include "download/http/requests.h"
#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

TEST(Requests, ProbeAFileUrlThatCannotBeOpened) {
  const std::string write_only = "/sys/bus/pci/rescan";
  if (!FileExists(write_only)) GTEST_SKIP() << "this system has no " << write_only;
  const TProbeResult probe = ZorvWget_Try("file://" + write_only);
  EXPECT_FALSE(probe);
  const THttpResponse& probed = probe.response;
  EXPECT_EQ(probed.status, 666);
  EXPECT_THAT(probed.content, HasSubstr(write_only));
  EXPECT_EQ(HttpGetRequest("file://" + write_only).status, 404);
}

}  // namespace
}  // namespace zorv
