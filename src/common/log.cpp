#include "common/log.h"

#include "base/date_time.h"
#include "base/owners.h"
#include "platform/host.h"

namespace zorv {
namespace {

constexpr std::string_view kEventLevelTexts[] = {"info",  "debug", "trace", "warn",  "ERROR", "+",    "-",
                                                 "OSERR", "EXC",   "EXCOS", "stack", "cust1", "FAULT"};
static_assert(std::size(kEventLevelTexts) == sllDDDError + 1);

constexpr std::string_view kLevelTexts[] = {"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"};
constexpr LogLevel kThreshold = LogLevel::Warning;

// Threads are numbered as they first log.
int ThreadNumber() {
  static std::atomic<int> count;
  thread_local const int number = ++count;
  return number;
}

// Messages quote peers and servers, which must not be able to forge lines or drive the terminal.
std::string OnOneLine(std::string_view message) {
  std::string line(message);
  std::ranges::replace_if(line, IsBlankOrControl, ' ');
  return line;
}

}  // namespace

void TLogFamily::SetLevels(TLogEventLevels levels, TLogEventLevels echoed) {
  const std::lock_guard lock(mutex_);
  levels_ = levels;
  echoed_ = echoed;
}

void TLogFamily::SetFile(std::string path, TLogRotation rotation) {
  const std::lock_guard lock(mutex_);
  file_.emplace(std::move(path), rotation);
}

void TLogFamily::Write(TLogEventLevel level, std::string_view message) {
  const TDateTime now = NowUtc();
  const std::string line = Sprintf("%s.%03dZ %3d %-5s %s\n", now.IsoText(), now.Calendar().millisecond,
                                   ThreadNumber(), kEventLevelTexts[level], OnOneLine(message));
  const std::lock_guard lock(mutex_);
  if (echoed_.Has(level)) WriteStandardOutput(line);
  if (file_) file_->Append(line);
}

TLogFamily& DefaultLog() {
  static TImmortal<TLogFamily> family("TFamilyLog");
  return *family;
}

TLogFamily& PeercacheLog() {
  static TImmortal<TLogFamily> family("TPeercacheLog");
  return *family;
}

TLogScope::~TLogScope() {
  const auto span = std::chrono::steady_clock::now() - start_;
  family_.Log(sllLeave, "% us", std::chrono::duration_cast<std::chrono::microseconds>(span).count());
}

void Log(std::string_view message, LogLevel level) {
  if (level < kThreshold) return;
  WriteStandardOutput(Sprintf("%s [%s] %s\n", ReplaceAll(NowLocal().IsoText(), "T", " "),
                              kLevelTexts[static_cast<int>(level)], message));
}

}  // namespace zorv
