/*
 * Draws progress as one console line that is wiped and rewritten in place. Progress goes through
 * Update, which compares the new values with the stored ones and limits how often it draws; Finish
 * ends the line with a newline. Steps are notifications of their own, with a deeper indent and a
 * separate mutex.
 */
#include "common/progress.h"

#include "base/format.h"
#include "base/owners.h"
#include "common/log.h"
#include "platform/console.h"
#include "platform/host.h"

namespace zorv {
namespace {

constexpr std::chrono::milliseconds kRedrawInterval{200};

std::string LineEraser() {
  const int columns = ConsoleColumns();
  // Two columns short of the width, so that the blanks do not wrap. A width of 120 gives 118
  // blanks; one of 9 or less is taken as 80 and gives 78.
  return "\r" + std::string((columns > 9 ? columns : 80) - 2, ' ') + "\r";
}

}  // namespace

TDefaultProgressNotification::TDefaultProgressNotification(std::string_view title, std::string_view message,
                                                           int64_t total)
    : title_(title), eraser_(LineEraser()), total_(std::max<int64_t>(total, -1)) {
  if (!title.empty()) Log(Format("%: %", title, message), LogLevel::Debug);
}

TDefaultProgressNotification::~TDefaultProgressNotification() { Log(title_ + ": destroy", LogLevel::Debug); }

std::shared_ptr<IProgressNotification> TDefaultProgressNotification::StartStep(std::string_view title,
                                                                               std::string_view message,
                                                                               int64_t total) {
  WriteStandardOutput(Format("%%\n", indent_, title));
  auto step = std::make_shared<TDefaultProgressNotification>(title, message, total);
  // Set before Update, which draws the step's first line with it.
  step->indent_ = indent_ + "  ";
  step->Update(message, -1, -1);
  return step;
}

void TDefaultProgressNotification::Progress(int64_t position, int64_t total) {
  const std::lock_guard lock(mutex_);
  // Update locks again, hence the recursive mutex. It also assigns message_, so it is given a copy
  // and not a view of that same string.
  Update(std::string(message_), position, total);
}

void TDefaultProgressNotification::Update(std::string_view message, int64_t position, int64_t total) {
  const std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  const bool changed =
      message != message_ || (position >= 0 && position != position_) || (total >= 0 && total != total_);
  // The first change draws at once, as drawn_at_ is empty. A change 50 ms later is only stored
  // below.
  if (changed && (!drawn_at_ || now - *drawn_at_ >= kRedrawInterval)) {
    WriteStandardOutput(eraser_ + "\r" +
                        (position < 0
                             ? Format("%%...", indent_, message)
                             : Format("%% (% of %)", indent_, message, position, std::max(total, total_))));
    drawn_at_ = now;
  }
  message_ = message;
  if (position >= 0) position_ = position;
  if (total >= 0) total_ = total;
}

void TDefaultProgressNotification::Finish() {
  const std::lock_guard lock(mutex_);
  if (!message_.empty()) WriteStandardOutput(eraser_ + Format("%% Done\n", indent_, message_));
  Log(title_ + ": Finish", LogLevel::Debug);
  // With the message gone, a second Finish prints nothing.
  message_.clear();
}

IProgressNotification& DefaultProgressNotification() {
  static TImmortal<TDefaultProgressNotification> notification;
  return *notification;
}

}  // namespace zorv
