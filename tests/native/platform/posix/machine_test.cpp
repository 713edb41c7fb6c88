#include "platform/machine.h"

#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

// Unlike the firmware's UUID, it is there for every account.
TEST(PosixMachine, TheIdentityIsTheSystemsMachineId) {
  if (!FileExists("/etc/machine-id")) GTEST_SKIP() << "The system has no machine-id";
  EXPECT_EQ(MachineIdentity(), Trim(FileToString("/etc/machine-id")));
}

}  // namespace
}  // namespace zorv
