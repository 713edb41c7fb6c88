#include "platform/launcher.h"

#include <sys/wait.h>

#include <thread>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/posix/interrupts.h"
#include "platform/posix/spawn.h"

namespace zorv {
namespace {

bool Start(TStrings arguments, const TEnvironmentChanges& variables) {
  try {
    const TFile nowhere = TFile::NullDevice();
    const auto stream = static_cast<int>(nowhere.Handle());
    const pid_t id = Spawn(std::move(arguments), "", {stream, stream, stream}, variables);
    // A process that nobody waits for stays behind as a zombie.
    std::thread([id] { RetryInterrupted([id] { return waitpid(id, nullptr, 0); }); }).detach();
    return true;
  } catch (const ESystemError&) {
    return false;
  }
}

}  // namespace

bool StartDetached(const std::string& command_line, const TEnvironmentChanges& variables) {
  return Start(SplitCommandLine(command_line), variables);
}

bool OpenWithDefaultHandler(const std::string& target, const TEnvironmentChanges& variables) {
  return Start({"xdg-open", target}, variables);
}

}  // namespace zorv
