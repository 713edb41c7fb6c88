#include "platform/power_request.h"

#include "base/errors.h"

namespace zorv {

struct TPowerManage::TState {};

TPowerManage::TPowerManage(const std::string&, TPowerRequestType) { throw ENotAvailable("A power request"); }
TPowerManage::~TPowerManage() = default;

}  // namespace zorv
