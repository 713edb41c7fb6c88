/*
 * Collects a stream into blocks and digests each on another thread, one job at a time.
 */
#include "download/background_hasher.h"

namespace zorv {

void TBackgroundHasher::Update(std::string_view bytes) {
  constexpr size_t kBlockSize = 3 << 20;
  filling_ += bytes;
  if (filling_.size() < kBlockSize) return;
  // The running job reads hashing_ and changes hasher_, so it must end before the swap. Its
  // exception, if any, surfaces here.
  Wait();
  hashing_.swap(filling_);
  filling_.clear();
  job_ = std::async(std::launch::async, [this] { hasher_.Update(hashing_); });
}

std::string TBackgroundHasher::FinishHex() {
  Wait();
  hasher_.Update(filling_);
  filling_.clear();
  return hasher_.FinishHex();
}

void TBackgroundHasher::Wait() {
  if (job_.valid()) job_.get();
}

}  // namespace zorv
