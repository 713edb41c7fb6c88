// Windows services, of this machine unless another is named. Failures show in the results; only Linux, which
// has none of this, raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorv {

// Both hold Windows' own numbers.
enum class TServiceState : uint32_t {
  Unknown,  // the service cannot be opened or asked
  Stopped,
  StartPending,
  StopPending,
  Running,
  ContinuePending,
  PausePending,
  Paused
};
enum class TServiceStartType : uint32_t { Boot, System, Automatic, Manual, Disabled };

TServiceState GetServiceState(const std::string& service, const std::string& machine = {});
inline bool IsServiceRunning(const std::string& service) {
  return GetServiceState(service) == TServiceState::Running;
}

// Whether it runs within five seconds; true at once when it does already.
bool StartServiceAndWait(const std::string& service, const std::string& machine = {});
// Whether it accepts the request and stops within five seconds; false when it is stopped already.
bool StopServiceAndWait(const std::string& service, const std::string& machine = {});

std::optional<TServiceStartType> GetServiceStartType(const std::string& service,
                                                     const std::string& machine = {});
bool SetServiceStartType(const std::string& service, TServiceStartType type, const std::string& machine = {});

}  // namespace zorv
