#include "platform/power_request.h"

#include "platform/windows/win32.h"

#include "platform/system_error.h"

namespace zorv {

struct TPowerManage::TState {
  std::wstring reason;
  POWER_REQUEST_TYPE type;
  THandle request;
};

TPowerManage::TPowerManage(const std::string& reason, TPowerRequestType type)
    : state_(std::make_unique<TState>(ToWide(reason), static_cast<POWER_REQUEST_TYPE>(type))) {
  REASON_CONTEXT context{POWER_REQUEST_CONTEXT_VERSION, POWER_REQUEST_CONTEXT_SIMPLE_STRING};
  context.Reason.SimpleReasonString = state_->reason.data();
  state_->request = THandle(PowerCreateRequest(&context));
  if (!state_->request) throw ESystemError("Unable to create the power request");
  if (!PowerSetRequest(state_->request.Get(), state_->type))
    throw ESystemError("Unable to set the power request");
}

TPowerManage::~TPowerManage() { PowerClearRequest(state_->request.Get(), state_->type); }

}  // namespace zorv
