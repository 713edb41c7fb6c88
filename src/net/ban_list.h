#pragma once

#include <algorithm>
#include <bit>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zorv {

// Keys with a value each, at most `capacity` of them: a new key pushes the oldest out. Not for threads.
template <class Value>
class TRecentKeys {
 public:
  explicit TRecentKeys(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

  // Gives the key's value, which is made newest.
  Value& operator[](const std::string& key) {
    if (const auto found = where_.find(key); found != where_.end()) {
      order_.splice(order_.end(), order_, found->second);
      return found->second->second;
    }
    if (order_.size() >= capacity_) {
      where_.erase(order_.front().first);
      order_.pop_front();
    }
    order_.emplace_back(key, Value());
    where_.emplace(key, std::prev(order_.end()));
    return order_.back().second;
  }

  bool Contains(const std::string& key) const { return where_.contains(key); }
  size_t Size() const { return order_.size(); }

  // Gives the number of keys that go.
  template <class Predicate>
  size_t EraseIf(Predicate goes) {
    size_t count = 0;
    for (auto entry = order_.begin(); entry != order_.end();) {
      if (!goes(entry->second)) {
        ++entry;
        continue;
      }
      where_.erase(entry->first);
      entry = order_.erase(entry);
      ++count;
    }
    return count;
  }

  template <class Visit>
  void ForEach(Visit visit) {
    for (auto& [key, value] : order_) visit(value);
  }

 private:
  using TOrder = std::list<std::pair<std::string, Value>>;

  const size_t capacity_;
  TOrder order_;  // the oldest first
  std::unordered_map<std::string, typename TOrder::iterator> where_;
};

// Addresses that are shut out for some periods. Any thread may use it. Anybody may send what gets an address
// banned, from any source address, so the list is bounded: the oldest ban goes first.
class TBanList {
 public:
  // About 150 bytes each, so that a flood of spoofed sources costs little over a MiB.
  static constexpr size_t kMostBanned = 8192;
  static constexpr size_t kMostVouched = 4096;

  // The periods are rounded up to a power of two, at most 128; below 1, nobody is ever banned.
  TBanList(int periods, std::string own_address, size_t most_banned = kMostBanned)
      : periods_(periods < 1 ? 0 : std::bit_ceil(static_cast<unsigned>(std::min(periods, 128)))),
        own_address_(std::move(own_address)),
        periods_left_(most_banned) {}

  // False when that address cannot be banned.
  bool Ban(const std::string& address) {
    if (periods_ == 0 || address == own_address_ || address.starts_with("127.")) return false;
    const std::lock_guard lock(mutex_);
    periods_left_[address] = periods_;
    return true;
  }

  // For what a host may send under another's address: an address that has been vouched for stays.
  bool BanSender(const std::string& address) {
    {
      const std::lock_guard lock(mutex_);
      if (vouched_.Contains(address)) return false;
    }
    return Ban(address);
  }

  // An address that has proved itself, with the secret or with bytes that were right. Its bans stay.
  void Vouch(const std::string& address) {
    const std::lock_guard lock(mutex_);
    vouched_[address] = true;
  }

  bool IsBanned(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    return periods_left_.Contains(address);
  }

  size_t Count() const {
    const std::lock_guard lock(mutex_);
    return periods_left_.Size();
  }

  // Ends a period, and gives the number of bans that end with it.
  size_t Rotate() {
    const std::lock_guard lock(mutex_);
    periods_left_.ForEach([](unsigned& left) { --left; });
    return periods_left_.EraseIf([](unsigned left) { return left == 0; });
  }

 private:
  const unsigned periods_;
  const std::string own_address_;
  mutable std::mutex mutex_;
  TRecentKeys<unsigned> periods_left_;
  TRecentKeys<bool> vouched_{kMostVouched};
};

}  // namespace zorv
