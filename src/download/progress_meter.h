// The progress of a transfer, from its bytes to a notification.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "common/progress.h"

namespace zorv {

struct TStreamProgress {
  int Percent() const;
  // "setup.exe 25% 1 MB/4 MB 2 MB/s"
  std::string Text() const;

  std::string context;  // the file's name
  int64_t received = 0;
  int64_t total = 0;  // 0 when unknown
  int64_t speed = 0;  // bytes per second
};

// What it raises stops the transfer.
using TOnStreamProgress = std::function<void(const TStreamProgress&)>;

// Counts a transfer's bytes, and reports the first of them, then once a period, and at the end.
class TProgressMeter {
 public:
  explicit TProgressMeter(std::string context = {}, TOnStreamProgress on_progress = {},
                          std::chrono::milliseconds period = std::chrono::milliseconds(500))
      : progress_{std::move(context)}, on_progress_(std::move(on_progress)), period_(period) {}

  // Bytes that were there before do not count for the speed.
  void Start(int64_t position, int64_t total);
  // With 0, it only reports when that is due.
  void Advance(int64_t count);
  void End();

 private:
  void Report();

  TStreamProgress progress_;
  TOnStreamProgress on_progress_;
  std::chrono::milliseconds period_;
  int64_t start_position_ = 0;
  std::chrono::steady_clock::time_point started_at_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point due_at_ = started_at_;
};

class ETransferStopped : public EError {
 public:
  ETransferStopped() : EError("Download stopped by the user") {}
};

// Shows a transfer on a notification, and finishes that when it goes.
class THttpProgressNotificationProxy {
 public:
  THttpProgressNotificationProxy(std::string title, IProgressNotification& notification)
      : title_(std::move(title)), notification_(notification) {}
  THttpProgressNotificationProxy(const THttpProgressNotificationProxy&) = delete;
  THttpProgressNotificationProxy& operator=(const THttpProgressNotificationProxy&) = delete;
  ~THttpProgressNotificationProxy() { notification_.Finish(); }

  // Raises ETransferStopped once the notification is canceled.
  void OnProgress(const TStreamProgress& progress);
  // A meter for an upload, which reports here ten times a second.
  TProgressMeter CreateMeter(std::string context = {});
  IProgressNotification& Notification() { return notification_; }

 private:
  std::string title_;
  IProgressNotification& notification_;
};

}  // namespace zorv
