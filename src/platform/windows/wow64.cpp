#include "platform/wow64.h"

#include "platform/windows/win32.h"

namespace zorv {

TWow64RedirectionOff::TWow64RedirectionOff() {
  turned_off_ = Wow64DisableWow64FsRedirection(&earlier_state_);
}

TWow64RedirectionOff::~TWow64RedirectionOff() {
  if (turned_off_) Wow64RevertWow64FsRedirection(earlier_state_);
}

}  // namespace zorv
