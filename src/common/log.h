// Log families: each has its own levels and its own file. Any thread may log, and logging never raises.
//
//   const TLogScope scope(DefaultLog(), "Refresh %", url);
//   DefaultLog().Log(sllError, "Unable to read %", path);
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/enum_set.h"
#include "base/format.h"
#include "common/log_file.h"

namespace zorv {

enum TLogEventLevel {
  sllInfo,
  sllDebug,
  sllTrace,
  sllWarning,
  sllError,
  sllEnter,
  sllLeave,
  sllLastError,
  sllException,
  sllExceptionOS,
  sllStackTrace,
  sllCustom1,
  sllDDDError,
};

using TLogEventLevels = TEnumSet<TLogEventLevel>;

inline constexpr TLogEventLevels kAllLogLevels = TLogEventLevels::FromBits((2 << sllDDDError) - 1);

// A new family has no level on. Keep one in a TImmortal, since threads log until the process ends.
class TLogFamily {
 public:
  explicit TLogFamily(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  TLogEventLevels Levels() const { return levels_; }
  bool IsEnabled(TLogEventLevel level) const { return Levels().Has(level); }

  // Lines of the echoed levels also go to standard output.
  void SetLevels(TLogEventLevels levels, TLogEventLevels echoed = {});
  // The file and its folder are created with the first line.
  void SetFile(std::string path, TLogRotation rotation = {});

  // Each "%" takes the next argument.
  template <class... Arguments>
  void Log(TLogEventLevel level, std::string_view format, const Arguments&... arguments) {
    if (IsEnabled(level)) Write(level, Format(format, arguments...));
  }

 private:
  void Write(TLogEventLevel level, std::string_view message);

  const std::string name_;
  std::atomic<TLogEventLevels> levels_;
  std::mutex mutex_;
  TLogEventLevels echoed_;
  std::optional<TLogFile> file_;
};

TLogFamily& DefaultLog();
TLogFamily& PeercacheLog();

// Logs the start of an operation, and its end with the time that it took.
class [[nodiscard]] TLogScope {
 public:
  template <class... Arguments>
  TLogScope(TLogFamily& family, std::string_view format, const Arguments&... arguments) : family_(family) {
    family.Log(sllEnter, format, arguments...);
  }
  TLogScope(const TLogScope&) = delete;
  TLogScope& operator=(const TLogScope&) = delete;
  ~TLogScope();

 private:
  TLogFamily& family_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// How logs write an object's address: in hexadecimal, 0 for none.
inline std::string AddressText(const void* address) {
  return Sprintf("%X", reinterpret_cast<uintptr_t>(address));
}
// A callback is written by its address, and 0 when it is empty.
template <class Callback>
std::string CallbackAddressText(const Callback& callback) {
  return AddressText(callback ? &callback : nullptr);
}

enum class LogLevel { Debug, Info, Warning, Error, Critical };

// The console logger, which belongs to no family: from Warning up, one line on standard output.
void Log(std::string_view message, LogLevel level);

}  // namespace zorv
