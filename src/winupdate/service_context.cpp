#include "winupdate/service_context.h"

#include "winupdate/log.h"

namespace zorv {

void TEnsureWuaServRunningCtx::StartProxy() {
  try {
    proxy_ = StartProxyProcess(proxy_command);
    ZorvwuaLog().Log(sllInfo, "zorvwua local proxy % started. PID %", proxy_command, proxy_->Id());
  } catch (const EError& error) {
    ZorvwuaLog().Log(sllError, "Unable to start zorvwua local proxy %: %", proxy_command, error.what());
  }
}

void TEnsureWuaServRunningCtx::Enter(IUpdateHost& host) {
  if (!proxy_command.empty() && !proxy_) StartProxy();
  const TServiceState state = host.ServiceState();
  if (state == TServiceState::Unknown || start_type_to_restore_) return;
  const std::optional<TServiceStartType> start_type = host.ServiceStartType();
  if (!start_type || !host.SetStartType(TServiceStartType::Manual)) return;
  start_type_to_restore_ = start_type;
  stop_at_exit_ = host.StartUpdateService() && state != TServiceState::Running;
}

void TEnsureWuaServRunningCtx::Exit(IUpdateHost& host) {
  const std::unique_ptr<IProxyProcess> ending = std::move(proxy_);
  if (const auto start_type = std::exchange(start_type_to_restore_, {})) host.SetStartType(*start_type);
  if (std::exchange(stop_at_exit_, false)) host.StopUpdateService();
}

}  // namespace zorv
