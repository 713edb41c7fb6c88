#pragma once

#include "winupdate/host.h"

namespace zorv {

// A child whose output nobody reads. It is ended with this object.
class IProxyProcess {
 public:
  virtual ~IProxyProcess() = default;
  virtual int64_t Id() const = 0;
};

std::unique_ptr<IProxyProcess> StartProxyProcess(const std::string& command_line);

// Keeps "wuauserv" and the local update proxy running from Enter to Exit.
class TEnsureWuaServRunningCtx {
 public:
  void Enter(IUpdateHost& host);
  void Exit(IUpdateHost& host);

  std::string proxy_command;  // empty: no proxy

 private:
  void StartProxy();

  std::unique_ptr<IProxyProcess> proxy_;
  std::optional<TServiceStartType> start_type_to_restore_;
  bool stop_at_exit_ = false;
};

}  // namespace zorv
