// How long operations report their progress and learn that they should stop.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zorv {

class EZorvUserCanceled : public EZorvException {
 public:
  EZorvUserCanceled() : EZorvException("Action canceled by user") {}
};

// A position or total below 0 is not given. A notification stops nothing itself: operations poll GetCanceled.
class IProgressNotification {
 public:
  virtual ~IProgressNotification() = default;

  // A notification for a part of the work.
  virtual std::shared_ptr<IProgressNotification> StartStep(std::string_view title, std::string_view message,
                                                           int64_t total) = 0;
  virtual bool GetCanceled() = 0;
  virtual void SetCanceled(bool canceled) = 0;
  // Update with the current message.
  virtual void Progress(int64_t position, int64_t total) = 0;
  virtual void Update(std::string_view message, int64_t position, int64_t total) = 0;
  virtual void Finish() = 0;
};

// Draws one line on standard output, at most five times a second. Threads can share one.
class TDefaultProgressNotification : public IProgressNotification {
 public:
  explicit TDefaultProgressNotification(std::string_view title = {}, std::string_view message = {},
                                        int64_t total = -1);
  ~TDefaultProgressNotification() override;

  std::shared_ptr<IProgressNotification> StartStep(std::string_view title, std::string_view message,
                                                   int64_t total) override;
  bool GetCanceled() override { return canceled_; }
  void SetCanceled(bool canceled) override { canceled_ = canceled; }
  void Progress(int64_t position, int64_t total) override;
  void Update(std::string_view message, int64_t position, int64_t total) override;
  void Finish() override;

 private:
  const std::string title_;
  const std::string eraser_;
  std::string indent_;
  std::atomic<bool> canceled_ = false;

  std::recursive_mutex mutex_;
  std::string message_;
  int64_t position_ = -1;
  int64_t total_;
  std::optional<std::chrono::steady_clock::time_point> drawn_at_;
};

// Serves every caller that has no notification of its own.
IProgressNotification& DefaultProgressNotification();

}  // namespace zorv
