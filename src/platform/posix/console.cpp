#include "platform/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace zorv {

int ConsoleColumns() {
  winsize size{};
  return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void EnsureConsole() {}

}  // namespace zorv
