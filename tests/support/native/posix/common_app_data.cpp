/*
 * Forks a child that mounts an empty tmpfs over the common folder and runs the body there. The
 * exit code brings the result back: 0 for success, 1 for a failure or an exception, 3 when the
 * mount fails.
 */
#include "native/common_app_data.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "native/testing.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {

void WithOwnProgramData(const std::function<void(const std::string& folder)>& body) {
  const std::string common = CommonAppDataFolder();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // Mounts are made private first, or the tmpfs could spread to the parent's namespace.
  if (child == 0) {
    // Failures show in the child's output, and in its exit code.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", common.c_str(), "tmpfs", 0, "mode=0755") != 0) {
      _exit(3);
    }
    try {
      body(JoinPath({common, WithoutExtension(FileName(HostExecutablePath()))}));
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    // Returning instead would let the child go on with the parent's remaining tests.
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test's child process ended with " << status
      << (WEXITSTATUS(status) == 3 ? ": mount namespaces are needed" : "");
}

}  // namespace zorv
