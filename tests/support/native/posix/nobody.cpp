#include "native/posix/nobody.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace zorv {

TNobody::TNobody(const std::function<void()>& action) : child_(fork()) {
  if (child_ < 0) throw std::runtime_error("Unable to start a process of another account");
  if (child_ > 0) return;
  if (setgroups(0, nullptr) != 0 || setresgid(kId, kId, kId) != 0 || setresuid(kId, kId, kId) != 0) _exit(2);
  action();
  _exit(0);
}

TNobody::~TNobody() {
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  Wait();
}

bool TNobody::Wait() {
  int status = -1;
  while (child_ > 0 && waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zorv
