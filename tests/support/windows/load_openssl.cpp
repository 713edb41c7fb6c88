// Test programs never import the module, so they load OpenSSL before their first test.
#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/paths.h"
#include "platform/shared_library.h"

namespace zorv {
namespace {

class TOpenSslLoader : public testing::Environment {
  void SetUp() override {
    TSharedLibrary(JoinPath({ParentPath(HostExecutablePath()), "DLLs", "libssl-3.dll"}));
  }
};

// GoogleTest owns it.
const testing::Environment* const kLoader = testing::AddGlobalTestEnvironment(new TOpenSslLoader);

}  // namespace
}  // namespace zorv
