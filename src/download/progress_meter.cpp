#include "download/progress_meter.h"

#include "base/format.h"
#include "base/text.h"

namespace zorv {

using std::chrono::steady_clock;

int TStreamProgress::Percent() const {
  return total > 0 ? static_cast<int>(std::min(received, total) * 100 / total) : 0;
}

std::string TStreamProgress::Text() const {
  if (total <= 0) return Format("% % %/s", context, SizeToText(received), SizeToText(speed));
  return Format("% %% %/% %/s", context, Percent(), '%', SizeToText(received), SizeToText(total),
                SizeToText(speed));
}

void TProgressMeter::Start(int64_t position, int64_t total) {
  progress_.received = start_position_ = position;
  progress_.total = total;
  started_at_ = steady_clock::now();
}

void TProgressMeter::Advance(int64_t count) {
  progress_.received += count;
  if (steady_clock::now() >= due_at_) Report();
}

void TProgressMeter::End() {
  progress_.total = progress_.received;
  Report();
}

void TProgressMeter::Report() {
  const auto now = steady_clock::now();
  const double seconds = std::max(std::chrono::duration<double>(now - started_at_).count(), 0.001);
  progress_.speed = static_cast<int64_t>(static_cast<double>(progress_.received - start_position_) / seconds);
  due_at_ = now + period_;
  if (on_progress_) on_progress_(progress_);
}

void THttpProgressNotificationProxy::OnProgress(const TStreamProgress& progress) {
  std::string text = progress.Text();
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  notification_.Update(Format("% %", title_, text), -1, -1);
  if (progress.Percent() > 0) notification_.Progress(progress.Percent(), 100);
  if (notification_.GetCanceled()) {
    notification_.Finish();
    throw ETransferStopped();
  }
}

TProgressMeter THttpProgressNotificationProxy::CreateMeter(std::string context) {
  return TProgressMeter(
      std::move(context), [this](const TStreamProgress& progress) { OnProgress(progress); },
      std::chrono::milliseconds(100));
}

}  // namespace zorv
