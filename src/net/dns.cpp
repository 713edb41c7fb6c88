#include "net/dns.h"

#include <future>
#include <thread>

namespace zorv {
namespace {

// Nothing when the time has passed. A resolver cannot be made to wait less than a second, so the question
// goes to a thread that may be left behind.
std::optional<TStrings> Ask(const std::string& name, std::chrono::milliseconds timeout,
                            const std::optional<TUdpAddress>& name_server) {
  std::packaged_task<TStrings()> query([=] { return detail::QueryServices(name, name_server); });
  std::future<TStrings> answer = query.get_future();
  std::thread(std::move(query)).detach();
  if (answer.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

}  // namespace

TStrings DnsServices(const std::string& name, std::chrono::milliseconds timeout,
                     const std::optional<TUdpAddress>& name_server) {
  std::optional<TStrings> services = Ask(name, timeout, name_server);
  if (!services && !name_server) {
    for (const TUdpAddress& server : detail::MachineNameServers()) {
      services = Ask(name, timeout, server);
      if (services && !services->empty()) break;
    }
  }
  return services.value_or(TStrings());
}

}  // namespace zorv
