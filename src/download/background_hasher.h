#pragma once

#include <future>
#include <string>
#include <string_view>

#include "crypto/digest.h"

namespace zorv {

// Digests a large stream on another core, while its owner receives and writes the next block.
class TBackgroundHasher {
 public:
  explicit TBackgroundHasher(THashKind kind) : hasher_(kind) {}
  TBackgroundHasher(const TBackgroundHasher&) = delete;
  TBackgroundHasher& operator=(const TBackgroundHasher&) = delete;

  void Update(std::string_view bytes);
  // Leaves the hasher ready for new data.
  std::string FinishHex();

 private:
  void Wait();

  THasher hasher_;
  std::string filling_;
  std::string hashing_;
  std::future<void> job_;  // last, so that it is waited for before what it uses goes
};

}  // namespace zorv
