#include "net/udp_socket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <mutex>

#include "base/format.h"
#include "base/text.h"
#include "net/socket_options.h"
#include "net/uri.h"
#include "platform/host.h"

namespace zorv {
namespace {

namespace asio = boost::asio;
using asio::ip::udp;
using boost::system::error_code;
using std::chrono::steady_clock;

void Check(error_code error, std::string_view action, const TUdpAddress& address) {
  if (!error) return;
  throw ESocketError(
      Format("% %: %", action, HostAndPort(address.ip, address.port), AnsiToUtf8(error.message())));
}

udp::endpoint EndpointOf(const TUdpAddress& address) {
  error_code error;
  const asio::ip::address ip = asio::ip::make_address(address.ip, error);
  Check(error, "Cannot use the address", address);
  return {ip, address.port};
}

TUdpAddress AddressOf(const udp::endpoint& endpoint) {
  return {endpoint.address().to_string(), endpoint.port()};
}

}  // namespace

std::optional<TUdpAddress> TUdpAddress::Resolve(std::string_view host, uint16_t port) {
  if (host.empty() || UpToZero(host) != host) return std::nullopt;
  asio::io_context context(1);
  error_code error;
  std::optional<TUdpAddress> other;
  for (const auto& found : udp::resolver(context).resolve(std::string(host), std::to_string(port), error)) {
    if (found.endpoint().address().is_v4()) return AddressOf(found.endpoint());
    if (!other) other = AddressOf(found.endpoint());
  }
  return other;
}

struct TUdpSocket::TState {
  // One attempt, which Asio can only bound in time when it is asynchronous.
  error_code Receive(steady_clock::time_point deadline, TDatagram& datagram) {
    std::optional<error_code> outcome;
    udp::endpoint sender;
    std::unique_lock lock(mutex);
    context.restart();
    socket.async_receive_from(asio::buffer(room), sender, [&](error_code error, size_t count) {
      outcome = error;
      if (!error) datagram = {room.substr(0, count), AddressOf(sender)};
    });
    lock.unlock();
    while (!outcome && !aborted && context.run_one_until(deadline) > 0) {
    }
    lock.lock();
    error_code ignored;
    if (!outcome) socket.cancel(ignored);
    context.run();
    return *outcome;
  }

  asio::io_context context;
  udp::socket socket{context};
  std::mutex mutex;  // for `socket`
  std::atomic<bool> aborted = false;
  std::string room = std::string(0x10000, '\0');
  TUdpAddress local;
};

TUdpSocket::TUdpSocket(const TUdpAddress& local, const TUdpOptions& options)
    : state_(std::make_unique<TState>()) {
  udp::socket& socket = state_->socket;
  const udp::endpoint endpoint = EndpointOf(local);
  error_code error;
  socket.open(endpoint.protocol(), error);
  if (!error) KeepSocketFromChildren(static_cast<intptr_t>(socket.native_handle()));
  if (!error && options.broadcast) socket.set_option(udp::socket::broadcast(true), error);
  if (!error && options.reuse_address) socket.set_option(udp::socket::reuse_address(true), error);
  if (!error) socket.bind(endpoint, error);
  if (!error) state_->local = AddressOf(socket.local_endpoint(error));
  Check(error, "Cannot bind to", local);
}

TUdpSocket::~TUdpSocket() = default;

TUdpAddress TUdpSocket::LocalAddress() const { return state_->local; }

void TUdpSocket::Send(std::string_view bytes, const TUdpAddress& to) {
  const std::lock_guard lock(state_->mutex);
  error_code error;
  state_->socket.send_to(asio::buffer(bytes.data(), bytes.size()), EndpointOf(to), 0, error);
  Check(error, "Cannot send to", to);
}

std::optional<TDatagram> TUdpSocket::Receive(std::chrono::milliseconds timeout) {
  const auto deadline = steady_clock::now() + timeout;
  while (!state_->aborted) {
    TDatagram datagram;
    const error_code error = state_->Receive(deadline, datagram);
    if (!error) return datagram;
    if (error == asio::error::operation_aborted) break;
    // Windows reports here that an earlier datagram found nobody listening.
    if (error != asio::error::connection_refused && error != asio::error::connection_reset) {
      Check(error, "Cannot receive on", state_->local);
    }
  }
  return std::nullopt;
}

void TUdpSocket::Abort() {
  state_->aborted = true;
  asio::post(state_->context, [] {});
}

}  // namespace zorv
