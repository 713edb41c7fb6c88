#include "platform/launcher.h"

#include <sys/wait.h>

#include <thread>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/posix/interrupts.h"
#include "platform/posix/spawn.h"

namespace zorv {
namespace {

bool Start(TStrings arguments) {
  try {
    const TFile nowhere("/dev/null", TOpenMode::Update);
    const auto stream = static_cast<int>(nowhere.Handle());
    const pid_t id = Spawn(std::move(arguments), "", {stream, stream, stream});
    // A process that nobody waits for stays behind as a zombie.
    std::thread([id] { RetryInterrupted([id] { return waitpid(id, nullptr, 0); }); }).detach();
    return true;
  } catch (const ESystemError&) {
    return false;
  }
}

}  // namespace

bool StartDetached(const std::string& command_line) { return Start(SplitCommandLine(command_line)); }

bool OpenWithDefaultHandler(const std::string& target) { return Start({"xdg-open", target}); }

}  // namespace zorv
