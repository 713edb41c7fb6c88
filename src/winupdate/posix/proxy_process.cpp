#include <signal.h>
#include <sys/wait.h>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/posix/interrupts.h"
#include "platform/posix/spawn.h"
#include "winupdate/service_context.h"

namespace zorv {
namespace {

// Until it is waited for, no other process can get its id.
class TProxyProcess : public IProxyProcess {
 public:
  explicit TProxyProcess(const std::string& command_line) {
    const TFile nowhere = TFile::NullDevice();
    const int stream = static_cast<int>(nowhere.Handle());
    id_ = Spawn(SplitCommandLine(command_line), "", {stream, stream, stream});
  }
  ~TProxyProcess() override {
    if (kill(id_, SIGKILL) == 0) RetryInterrupted([&] { return waitpid(id_, nullptr, 0); });
  }
  int64_t Id() const override { return id_; }

 private:
  pid_t id_;
};

}  // namespace

std::unique_ptr<IProxyProcess> StartProxyProcess(const std::string& command_line) {
  return std::make_unique<TProxyProcess>(command_line);
}

}  // namespace zorv
