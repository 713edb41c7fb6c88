#pragma once

#include <algorithm>
#include <bit>
#include <map>
#include <mutex>
#include <string>

namespace zorv {

// Addresses that are shut out for some periods. Any thread may use it.
class TBanList {
 public:
  // The periods are rounded up to a power of two, at most 128; below 1, nobody is ever banned.
  TBanList(int periods, std::string own_address)
      : periods_(periods < 1 ? 0 : std::bit_ceil(static_cast<unsigned>(std::min(periods, 128)))),
        own_address_(std::move(own_address)) {}

  // False when that address cannot be banned.
  bool Ban(const std::string& address) {
    if (periods_ == 0 || address == own_address_ || address.starts_with("127.")) return false;
    const std::lock_guard lock(mutex_);
    periods_left_[address] = periods_;
    return true;
  }

  bool IsBanned(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    return periods_left_.contains(address);
  }

  size_t Count() const {
    const std::lock_guard lock(mutex_);
    return periods_left_.size();
  }

  // Ends a period, and gives the number of bans that end with it.
  size_t Rotate() {
    const std::lock_guard lock(mutex_);
    for (auto& ban : periods_left_) --ban.second;
    return std::erase_if(periods_left_, [](const auto& ban) { return ban.second == 0; });
  }

 private:
  const unsigned periods_;
  const std::string own_address_;
  mutable std::mutex mutex_;
  std::map<std::string, unsigned> periods_left_;
};

}  // namespace zorv
