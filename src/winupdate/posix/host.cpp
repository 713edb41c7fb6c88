#include "winupdate/host.h"

#include <thread>

#include "platform/reboots.h"

namespace zorv {
namespace {

[[noreturn]] void Refuse() { throw ENotAvailable("Windows Update"); }

class THostWithoutAgent : public IUpdateHost {
 public:
  TAgentValue CreateAgentObject(const std::string&) override { Refuse(); }
  TWindowsVersion Version() override { Refuse(); }
  std::string SystemFolder() override { Refuse(); }
  std::string RunTool(const std::string&, const TStrings&, std::chrono::milliseconds) override { Refuse(); }
  std::string LibraryVersion(const std::string&) override { Refuse(); }
  TJsonArray QueryWmi(const std::string&, const TStrings&) override { Refuse(); }
  bool IsRebootPending() override { return !GetPendingRebootReasons(false).empty(); }
  char DateSeparator() override { Refuse(); }

  bool KeyExists(const std::string&) override { Refuse(); }
  TJson ReadValue(const std::string&, const std::string&) override { Refuse(); }
  void WriteValue(const std::string&, const std::string&, const TJson&) override { Refuse(); }
  void DeleteKey(const std::string&) override { Refuse(); }

  TServiceState ServiceState() override { return TServiceState::Unknown; }
  std::optional<TServiceStartType> ServiceStartType() override { Refuse(); }
  bool SetStartType(TServiceStartType) override { Refuse(); }
  bool StartUpdateService() override { Refuse(); }
  bool StopUpdateService() override { Refuse(); }

  TDateTime Now() override { return NowUtc(); }
  void Pause(std::chrono::milliseconds span) override { std::this_thread::sleep_for(span); }
};

}  // namespace

std::unique_ptr<IUpdateHost> CreateUpdateHost() { return std::make_unique<THostWithoutAgent>(); }

}  // namespace zorv
