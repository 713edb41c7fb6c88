#include "net/tcp_listener.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <list>

#include "base/format.h"
#include "net/socket_options.h"
#include "net/udp_socket.h"
#include "net/uri.h"
#include "platform/host.h"

namespace zorv {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr size_t kMaxMessageSize = 64 << 10;

struct TCaller {
  tcp::socket socket;
  std::string received;
};

}  // namespace

struct TTcpListener::TState {
  void Accept() {
    acceptor.async_accept([this](error_code error, tcp::socket socket) {
      if (!acceptor.is_open()) return;
      if (!error) Read(callers.emplace_back(TCaller{std::move(socket)}));
      Accept();
    });
  }

  void Read(TCaller& caller) {
    KeepSocketFromChildren(static_cast<intptr_t>(caller.socket.native_handle()));
    asio::async_read_until(caller.socket, asio::dynamic_buffer(caller.received, kMaxMessageSize), end_mark,
                           [this, &caller](error_code error, size_t size) {
                             if (error || message) return void(caller.socket.close(error));
                             message = caller.received.substr(0, size);
                             asio::async_write(caller.socket, asio::buffer(reply),
                                               [this](error_code, size_t) { context.stop(); });
                           });
  }

  void CloseAll() {
    error_code ignored;
    acceptor.close(ignored);
    for (TCaller& caller : callers) caller.socket.close(ignored);
    // The operations that this cancels still refer to the callers.
    do {
      context.restart();
    } while (context.run() > 0);
  }

  asio::io_context context{1};
  tcp::acceptor acceptor{context};
  std::list<TCaller> callers;
  std::string end_mark;
  std::string reply;
  std::optional<std::string> message;
};

TTcpListener::TTcpListener(std::string_view host, uint16_t port) : state_(std::make_unique<TState>()) {
  tcp::acceptor& acceptor = state_->acceptor;
  error_code error = asio::error::host_not_found;
  if (const std::optional<TUdpAddress> address = TUdpAddress::Resolve(host, port)) {
    const tcp::endpoint endpoint(asio::ip::make_address(address->ip), port);
    if (!acceptor.open(endpoint.protocol(), error)) {
      KeepSocketFromChildren(static_cast<intptr_t>(acceptor.native_handle()));
      AllowPromptRebind(static_cast<intptr_t>(acceptor.native_handle()));
      if (!acceptor.bind(endpoint, error)) acceptor.listen(tcp::acceptor::max_listen_connections, error);
    }
  }
  if (error)
    throw ESocketError(Format("Cannot listen on %: %", HostAndPort(host, port), AnsiToUtf8(error.message())));
}

TTcpListener::~TTcpListener() = default;

std::optional<std::string> TTcpListener::AnswerFirst(std::string_view end_mark, std::string_view reply,
                                                     std::chrono::milliseconds timeout) {
  state_->end_mark = end_mark;
  state_->reply = reply;
  state_->Accept();
  state_->context.run_for(timeout);
  state_->CloseAll();
  return std::exchange(state_->message, std::nullopt);
}

}  // namespace zorv
