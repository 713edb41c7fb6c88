#include "platform/services.h"

#include "base/errors.h"

namespace zorv {
namespace {

[[noreturn]] void Refuse() { throw ENotAvailable("Service control"); }

}  // namespace

TServiceState GetServiceState(const std::string&, const std::string&) { Refuse(); }
bool StartServiceAndWait(const std::string&, const std::string&) { Refuse(); }
bool StopServiceAndWait(const std::string&, const std::string&) { Refuse(); }
std::optional<TServiceStartType> GetServiceStartType(const std::string&, const std::string&) { Refuse(); }
bool SetServiceStartType(const std::string&, TServiceStartType, const std::string&) { Refuse(); }

}  // namespace zorv
