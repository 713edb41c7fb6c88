#pragma once

namespace zorv {

// While it lives, this thread sees the files of 64-bit Windows as a 64-bit program does, and so must load no
// library. On other systems it does nothing.
class [[nodiscard]] TWow64RedirectionOff {
 public:
  TWow64RedirectionOff();
  TWow64RedirectionOff(const TWow64RedirectionOff&) = delete;
  TWow64RedirectionOff& operator=(const TWow64RedirectionOff&) = delete;
  ~TWow64RedirectionOff();

 private:
  void* earlier_state_ = nullptr;
  bool turned_off_ = false;
};

}  // namespace zorv
