// What the update client needs of Windows. It moves data and decides nothing.
#pragma once

#include "platform/services.h"
#include "winupdate/agent.h"

namespace zorv {

struct TWindowsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  bool is_server = false;
};

// Belongs to the thread that created it, and outlives the agent's objects that came from it.
class IUpdateHost {
 public:
  virtual ~IUpdateHost() = default;

  virtual TAgentValue CreateAgentObject(const std::string& prog_id) = 0;

  virtual TWindowsVersion Version() = 0;
  virtual std::string SystemFolder() = 0;
  // Runs a program as a 64-bit process would find it, and gives its output in UTF-8. Raises as RunAndWait.
  virtual std::string RunTool(const std::string& program, const TStrings& arguments,
                              std::chrono::milliseconds timeout) = 0;
  // The product version of a library of the system folder; empty when it cannot be read.
  virtual std::string LibraryVersion(const std::string& name) = 0;
  virtual TJsonArray QueryWmi(const std::string& class_name, const TStrings& properties) = 0;
  virtual bool IsRebootPending() = 0;
  virtual char DateSeparator() = 0;

  // Keys lie below HKEY_LOCAL_MACHINE. A value is an integer or a text, and null when it is missing.
  virtual bool KeyExists(const std::string& key) = 0;
  virtual TJson ReadValue(const std::string& key, const std::string& name) = 0;
  virtual void WriteValue(const std::string& key, const std::string& name, const TJson& value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;

  // These concern the service "wuauserv", and answer as platform/services.h does.
  virtual TServiceState ServiceState() = 0;
  virtual std::optional<TServiceStartType> ServiceStartType() = 0;
  virtual bool SetStartType(TServiceStartType type) = 0;
  virtual bool StartUpdateService() = 0;
  virtual bool StopUpdateService() = 0;

  virtual TDateTime Now() = 0;
  virtual void Pause(std::chrono::milliseconds span) = 0;
};

std::unique_ptr<IUpdateHost> CreateUpdateHost();

}  // namespace zorv
