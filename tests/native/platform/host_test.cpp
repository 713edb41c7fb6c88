/*
 * Environment variables are set and read back, and loading a library by its bare name has to fail
 * with an error that names it.
 */
#include "platform/host.h"

#include "native/testing.h"
#include "platform/shared_library.h"

namespace zorv {
namespace {

TEST(Host, VariablesMayBeLongEmptyOrAbsent) {
  // The second nullopt shows that removing an absent variable works as well.
  const std::optional<std::string> values[] = {"文件" + std::string(1000, 'x'), "", std::nullopt,
                                               std::nullopt};
  for (const auto& value : values) {
    SetEnvironment("ZORV_TEST_VARIABLE", value);
    EXPECT_EQ(GetEnvironment("ZORV_TEST_VARIABLE"), value);
  }
}

TEST(SharedLibrary, ANameAloneIsNotSearchedFor) {
  for (const char* name : {"libc.so.6", "kernel32.dll"}) {
    EXPECT_THAT(ERROR_OF(TSharedLibrary(std::string(name))),
                StartsWith(std::string("Unable to load ") + name));
  }
}

}  // namespace
}  // namespace zorv
