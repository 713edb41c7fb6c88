/*
 * Serves scripted answers over blocking sockets. A listener thread accepts connections and gives
 * each a worker thread, which reads a request, records it, asks the handler for an answer and
 * writes that until either side closes. Settings are fixed before the listener starts, so the
 * threads read them without a lock, while one mutex guards the request log, the handler and the
 * closing of sockets. Destruction stops the listener first, then wakes the workers.
 */
#include "native/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <openssl/ssl.h>

#include <atomic>
#include <csignal>
#include <list>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "base/format.h"
#include "base/owners.h"
#include "base/text.h"

namespace zorv {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

class TConnection {
 public:
  // With TLS there is no explicit handshake: in the accept state the first SSL_read performs it. A
  // client that rejects the certificate therefore makes Read return false, and no request is
  // recorded.
  TConnection(tcp::socket& socket, SSL_CTX* tls) : socket_(socket), ssl_(tls ? SSL_new(tls) : nullptr) {
    if (!ssl_) return;
    SSL_set_fd(ssl_.get(), static_cast<int>(socket.native_handle()));
    SSL_set_accept_state(ssl_.get());
  }

  bool Read(TServedRequest& request) {
    while (!Contains(unread_, "\r\n\r\n")) {
      if (!Receive()) return false;
    }
    // The head ends after the blank line, and leaving out its last two bytes keeps the CRLF of the
    // last header. "GET / HTTP/1.1\r\nHost: a\r\n\r\n" has a head of 27 bytes, of which 25 are
    // split, so headers becomes "Host: a\r\n".
    const size_t head_size = unread_.find("\r\n\r\n") + 4;
    const auto [first_line, headers] = SplitOnce(std::string_view(unread_).substr(0, head_size - 2), "\r\n");
    const std::vector<std::string_view> words = Split(first_line, " ");
    if (words.size() != 3) return false;
    // Copied before the body is received, since Receive appends to unread_ and may move the text
    // that these views point into.
    request.method = words[0];
    request.target = words[1];
    request.headers = headers;
    // A missing or unreadable length counts as no body.
    const size_t body_size = ParseInteger<size_t>(request.Header("Content-Length")).value_or(0);
    while (unread_.size() < head_size + body_size) {
      if (!Receive()) return false;
    }
    request.body = unread_.substr(head_size, body_size);
    // Bytes beyond this request stay for the next call, as a client may send several requests at
    // once.
    unread_.erase(0, head_size + body_size);
    return true;
  }

  void Write(std::string_view bytes) {
    error_code ignored;
    if (ssl_) {
      SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()));
    } else {
      asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ignored);
    }
  }

 private:
  bool Receive() {
    char piece[16384];
    error_code ignored;
    const int count = ssl_ ? SSL_read(ssl_.get(), piece, sizeof piece)
                           : static_cast<int>(socket_.read_some(asio::buffer(piece), ignored));
    if (count > 0) unread_.append(piece, static_cast<size_t>(count));
    return count > 0;
  }

  tcp::socket& socket_;
  TOwned<SSL, SSL_free> ssl_;
  std::string unread_;
};

}  // namespace

std::string TServedRequest::Header(std::string_view name) const {
  // Only the first colon splits a line, so "Host: localhost:80" gives "localhost:80".
  for (const std::string_view line : Split(headers, "\r\n")) {
    if (const auto [key, value] = SplitOnce(line, ":"); SameText(key, name)) return std::string(Trim(value));
  }
  return "";
}

// Answer(200, "ok", "A: b\r\n") gives "HTTP/1.1 200 Test\r\nContent-Length: 2\r\nA: b\r\n\r\nok".
TAnswer Answer(int status, std::string_view body, std::string_view headers) {
  return {Format("HTTP/1.1 % Test\r\nContent-Length: %\r\n%\r\n%", status, body.size(), headers, body)};
}

struct TTestServer::TState {
  void Accept() {
    for (;;) {
      error_code error;
      // Workers keep references to their sockets, which a list leaves valid as it grows.
      acceptor.accept(sockets.emplace_back(context), error);
      if (stopping || error) return;
      workers.emplace_back(&TState::Serve, this, std::ref(sockets.back()), static_cast<int>(sockets.size()));
    }
  }

  void Serve(tcp::socket& socket, int number) {
    TConnection connection(socket, tls.get());
    for (TServedRequest request{.connection = number}; connection.Read(request);) {
      std::unique_lock lock(mutex);
      requests.push_back(request);
      // Runs under the mutex, so a handler must not call Requests() or RequestLines(), which would
      // wait for the same mutex.
      TAnswer answer = handler(request);
      lock.unlock();
      // Content-Length still tells the size of the body left out.
      if (request.method == "HEAD") answer.bytes = answer.bytes.substr(0, answer.bytes.find("\r\n\r\n") + 4);
      connection.Write(answer.bytes);
      if (answer.then == TAnswer::TThen::Close) break;
    }
    const std::lock_guard lock(mutex);
    error_code ignored;
    socket.close(ignored);
  }

  THandler handler;
  TOwned<SSL_CTX, SSL_CTX_free> tls;
  asio::io_context context;
  // Port 0 lets the system choose. The acceptor listens from here on, so clients can connect even
  // before the listener thread runs.
  tcp::acceptor acceptor{context, {asio::ip::address_v4::loopback(), 0}};
  tcp::endpoint endpoint = acceptor.local_endpoint();
  std::atomic<bool> stopping = false;
  std::mutex mutex;
  std::vector<TServedRequest> requests;
  std::list<tcp::socket> sockets;
  // Declared after the sockets and the mutex, so that the workers are joined before what they use
  // is destroyed.
  std::vector<std::jthread> workers;
  std::thread listener;
};

TTestServer::TTestServer(THandler handler, const TServerIdentity& identity)
    : state_(std::make_unique<TState>()) {
  state_->handler = std::move(handler);
  if (!identity.certificate_file.empty()) {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);  // OpenSSL writes to the socket itself
#endif
    state_->tls.reset(SSL_CTX_new(TLS_server_method()));
    if (SSL_CTX_use_certificate_chain_file(state_->tls.get(), identity.certificate_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(state_->tls.get(), identity.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw EError("Cannot use " + identity.certificate_file);
    }
  }
  state_->listener = std::thread(&TState::Accept, state_.get());
}

TTestServer::~TTestServer() {
  // Set before the connection below, whose only purpose is to end the blocking accept; the
  // listener then sees the flag and returns.
  state_->stopping = true;
  error_code ignored;
  tcp::socket waker(state_->context);
  waker.connect(state_->endpoint, ignored);
  state_->listener.join();
  // The listener has ended, so the list no longer grows, and the lock keeps workers from closing a
  // socket during its shutdown. It is released before state_ goes, since the workers need it to
  // finish.
  const std::lock_guard lock(state_->mutex);
  for (tcp::socket& socket : state_->sockets) socket.shutdown(tcp::socket::shutdown_both, ignored);
}

uint16_t TTestServer::Port() const { return state_->endpoint.port(); }

std::string TTestServer::Url(std::string_view path) const {
  return Format("%:%%", state_->tls ? "https://localhost" : "http://127.0.0.1", Port(), path);
}

std::vector<TServedRequest> TTestServer::Requests() const {
  const std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<std::string> TTestServer::RequestLines() const {
  std::vector<std::string> lines;
  for (const TServedRequest& request : Requests()) lines.push_back(request.method + " " + request.target);
  return lines;
}

}  // namespace zorv
