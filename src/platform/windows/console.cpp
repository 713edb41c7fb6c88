#include "platform/console.h"

#include "platform/windows/win32.h"

namespace zorv {

int ConsoleColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// The call fails when there is a console, and otherwise points the standard handles at the new one.
void EnsureConsole() { AllocConsole(); }

}  // namespace zorv
