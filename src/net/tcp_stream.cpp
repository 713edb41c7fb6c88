#include "net/tcp_stream.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <optional>

#include "base/format.h"
#include "base/json_text.h"
#include "base/owners.h"
#include "net/errors.h"
#include "net/socket_options.h"
#include "net/uri.h"
#include "platform/host.h"

namespace zorv {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
using std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWaitSlice{250};
// Windows completes a write only as a whole, so a large one could time out while it makes progress.
constexpr size_t kLargestWrite = 64 << 10;
constexpr size_t kLongestHostName = 253;

struct TOutcome {
  error_code error;
  size_t count = 0;
};

}  // namespace

// Asio's blocking calls have no deadline, so each operation is an asynchronous one on a private context.
struct TTcpStream::TState {
  // Runs the operation that `start` begins. One that does not end in time closes the socket.
  template <class Start>
  TOutcome Await(const TTcpStream& stream, Start start) {
    std::optional<TOutcome> outcome;
    context.restart();
    start([&outcome](error_code error, size_t count = 0) { outcome = TOutcome{error, count}; });
    const TScopeExit cancel([&] {
      if (outcome) return;
      Close();
      context.restart();
      context.run();
    });
    const auto deadline = steady_clock::now() + stream.timeout;
    while (!aborted) {
      context.run_one_until(std::min(deadline, steady_clock::now() + kWaitSlice));
      if (!outcome) context.poll();  // a slow `on_wait` is not the other end's silence
      if (outcome) {
        // Also where the other end sends a byte now and then, just often enough never to be silent.
        if (steady_clock::now() - last_wait >= kWaitSlice) {
          try {
            OnWait(stream);
          } catch (...) {
            Close();
            throw;
          }
        }
        return *outcome;
      }
      if (steady_clock::now() >= deadline) return {asio::error::timed_out};
      OnWait(stream);
    }
    return {asio::error::operation_aborted};
  }

  void OnWait(const TTcpStream& stream) {
    last_wait = steady_clock::now();
    if (stream.on_wait) stream.on_wait();
  }

  void Close() {
    error_code ignored;
    socket.close(ignored);
  }

  template <class Otherwise>
  [[noreturn]] void Fail(std::string_view action, error_code error) const {
    if (aborted) throw ESocketError(Format("% %: aborted", action, peer));
    if (error == asio::error::timed_out)
      throw ESocketTimeout(Format("% %: timed out", action, peer), error.value());
    throw Otherwise(Format("% %: %", action, peer, AnsiToUtf8(error.message())), error.value());
  }

  asio::io_context context{1};
  tcp::socket socket{context};
  std::atomic<bool> aborted = false;
  std::string peer;
  steady_clock::time_point last_wait = steady_clock::now();
};

TTcpStream::TTcpStream() : state_(std::make_unique<TState>()) {}
TTcpStream::~TTcpStream() = default;

void TTcpStream::Connect(const std::string& host, uint16_t port) {
  Close();
  // A name longer than DNS allows reaches no one, and is quoted by its start lest it fill every message.
  state_->peer =
      host.size() > kLongestHostName ? Format("%:%", QuoteByStart(host), port) : HostAndPort(host, port);
  tcp::socket& socket = state_->socket;
  error_code error = asio::error::host_not_found;
  tcp::resolver::results_type addresses;
  if (!host.empty() && UpToZero(host) == host) {
    addresses = tcp::resolver(state_->context).resolve(host, std::to_string(port), error);
  }
  for (const auto& address : addresses) {
    if (socket.open(address.endpoint().protocol(), error)) continue;
    KeepSocketFromChildren(static_cast<intptr_t>(socket.native_handle()));
    error = state_->Await(*this, [&](auto done) { socket.async_connect(address.endpoint(), done); }).error;
    if (!error) {
      socket.set_option(tcp::no_delay(true), error);
      socket.non_blocking(true, error);
    }
    if (!error) return;
    Close();
  }
  state_->Fail<ESocketError>("Cannot connect to", error);
}

void TTcpStream::Close() { state_->Close(); }

void TTcpStream::Abort() {
  state_->aborted = true;
  asio::post(state_->context, [] {});
}

bool TTcpStream::IsOpen() const { return state_->socket.is_open(); }

bool TTcpStream::IsAlive() {
  char byte = 0;
  error_code error;
  state_->socket.receive(asio::buffer(&byte, 1), tcp::socket::message_peek, error);
  return !error || error == asio::error::would_block;
}

bool TTcpStream::HasBytesToRead() {
  error_code ignored;
  return state_->socket.available(ignored) > 0;
}

void TTcpStream::EnableKeepAlive(std::chrono::seconds idle) {
  EnableTcpKeepAlive(static_cast<intptr_t>(state_->socket.native_handle()), idle);
}

size_t TTcpStream::Read(std::span<char> buffer) {
  const auto [error, count] = state_->Await(*this, [&](auto done) {
    state_->socket.async_read_some(asio::buffer(buffer.data(), buffer.size()), done);
  });
  if (error && error != asio::error::eof) state_->Fail<ESocketClosed>("Cannot receive from", error);
  return count;
}

void TTcpStream::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto [error, count] = state_->Await(*this, [&](auto done) {
      state_->socket.async_write_some(asio::buffer(bytes.data(), std::min(bytes.size(), kLargestWrite)),
                                      done);
    });
    if (error) state_->Fail<ESocketClosed>("Cannot send to", error);
    bytes.remove_prefix(count);
  }
}

const std::string& TTcpStream::Peer() const { return state_->peer; }

}  // namespace zorv
