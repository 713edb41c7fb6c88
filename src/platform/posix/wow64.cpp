#include "platform/wow64.h"

namespace zorv {

TWow64RedirectionOff::TWow64RedirectionOff() = default;
TWow64RedirectionOff::~TWow64RedirectionOff() = default;

}  // namespace zorv
