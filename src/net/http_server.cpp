#include "net/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <list>
#include <mutex>
#include <thread>

#include "base/format.h"
#include "net/ban_list.h"
#include "net/errors.h"
#include "net/send_file.h"
#include "net/socket_options.h"
#include "net/tls_server.h"
#include "net/uri.h"
#include "platform/host.h"
#include "platform/threads.h"

namespace zorv {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using asio::ip::tcp;
using boost::system::error_code;
using std::chrono::steady_clock;

constexpr size_t kMaxHeadSize = 32 << 10;
constexpr int64_t kBlockSize = 128 << 10;
// Per step of a file that the system sends itself, so that the other connections get their turns.
constexpr int64_t kFileStepSize = 2 << 20;
constexpr int kMaxConnections = 512;  // the host program needs descriptors too
constexpr int kBanSeconds = 4;
// Anybody may open a connection, so one that has sent no whole head by then closes.
constexpr auto kFirstHeadTime = 5s;
constexpr auto kGrowthPollInterval = 10ms;
constexpr auto kAcceptRetryDelay = 100ms;

// Counts itself for as long as it lives.
class TCounted {
 public:
  explicit TCounted(std::atomic<int>& count) : count_(count) { ++count_; }
  TCounted(const TCounted&) = delete;
  TCounted& operator=(const TCounted&) = delete;
  ~TCounted() { --count_; }

 private:
  std::atomic<int>& count_;
};

}  // namespace

struct THttpServer::TState {
  void Listen();
  void Accept();
  void Admit(tcp::socket socket);
  // At the cap, the oldest connection that has sent no whole request closes for a new one, so that a flood
  // of idle connections keeps out nobody who has a request to make. False when there is none.
  bool MakeRoom();
  void RotateBans();
  void Run();

  const THttpServerOptions options;
  const TOnHttpRequest on_request;
  TSslContext tls;
  TBanList bans{options.ban_after_4xx ? kBanSeconds : 0, options.ip};
  std::atomic<int> connections = 0;
  std::atomic<int> busy_connections = 0;
  std::mutex fresh_mutex;
  std::list<std::weak_ptr<TConnection>> fresh;  // GUARDED_BY(fresh_mutex): no whole request yet, oldest first
  // Its pending operations own the connections, which use the members above.
  asio::io_context context;
  tcp::acceptor acceptor{context};
  asio::steady_timer accept_timer{context};
  asio::steady_timer ban_timer{context};
  std::vector<TThread> threads;
};

// All its steps run on the strand of its socket. It closes when no step is pending, as after one that raised.
class THttpServer::TConnection : public std::enable_shared_from_this<TConnection> {
 public:
  friend struct TState;
  TConnection(TState& server, tcp::socket socket, std::string remote_ip)
      : server_(server), socket_(std::move(socket)), remote_ip_(std::move(remote_ip)) {
    if (server.tls) tls_.emplace(server.tls.get());
  }

  ~TConnection() { Ripen(); }

  void Start() {
    {
      const std::lock_guard lock(server_.fresh_mutex);
      fresh_place_ = server_.fresh.insert(server_.fresh.end(), weak_from_this());
    }
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      self->AwaitRequest();
      self->Watch();
    });
  }

 private:
  using TStep = void (TConnection::*)();

  // From any thread, for a connection that makes room for a new one. One whose request has come meanwhile is
  // answered all the same.
  void GiveWay() {
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      error_code ignored;
      if (!self->has_asked_) self->socket_.close(ignored);
    });
  }

  // Its first whole request, or its end: it is no longer one that may give way.
  void Ripen() {
    const std::lock_guard lock(server_.fresh_mutex);
    if (fresh_place_) server_.fresh.erase(*std::exchange(fresh_place_, std::nullopt));
  }

  void ExtendDeadline(std::chrono::milliseconds time) { deadline_ = steady_clock::now() + time; }
  void ExtendDeadline() { ExtendDeadline(server_.options.keep_alive); }

  void Watch() {
    watchdog_.expires_at(std::min(deadline_, steady_clock::now() + server_.options.keep_alive));
    watchdog_.async_wait([weak = weak_from_this()](error_code error) {
      const std::shared_ptr<TConnection> self = weak.lock();
      if (!self || error) return;
      if (steady_clock::now() < self->deadline_) return self->Watch();
      self->socket_.close(error);
    });
  }

  void AwaitRequest() {
    busy_.reset();
    // Only a connection that has made a request may wait long for its next one.
    ExtendDeadline(has_asked_ ? server_.options.keep_alive : std::chrono::milliseconds(kFirstHeadTime));
    ReadHead();
  }

  void ReadHead() {
    if (const size_t end = input_.find("\r\n\r\n"); end != input_.npos) return Dispatch(end);
    if (input_.size() > kMaxHeadSize) return Refuse();
    socket_.async_read_some(asio::buffer(received_),
                            [self = shared_from_this()](error_code error, size_t count) {
                              if (!error) self->OnReceived({self->received_.data(), count});
                            });
  }

  void OnReceived(std::string_view bytes) {
    if (!tls_) {
      input_ += bytes;
    } else if (!tls_->Decrypt(bytes, input_)) {
      return;
    }
    Send({}, &TConnection::ReadHead);
  }

  void Dispatch(size_t head_size) {
    std::optional<THttpServerRequest> request = THttpServerRequest::Parse({input_.data(), head_size});
    input_.erase(0, head_size + 4);
    if (!request) return Refuse();
    request_ = std::move(*request);
    request_.remote_ip = remote_ip_;
    if (!has_asked_) Ripen();
    has_asked_ = true;
    busy_.emplace(server_.busy_connections);
    deadline_ = steady_clock::time_point::max();
    server_.on_request(request_, [self = shared_from_this(),
                                  strand = socket_.get_executor()](THttpServerAnswer answer) mutable {
      asio::post(strand, [owner = std::move(self), given = std::move(answer)]() mutable {
        owner->Answer(std::move(given));
      });
    });
  }

  void Refuse() {
    request_ = {};
    Answer({.status = 400});
  }

  void Answer(THttpServerAnswer answer) {
    if (answer.status / 100 == 4 && server_.bans.Ban(remote_ip_)) request_.keep_alive = false;
    answer.headers.Add("Server", server_.options.name);
    out_ = THttpTransmission(request_, std::move(answer));
    from_file_ = !tls_ && out_.content && out_.content->File() && CanSendFileBytes();
    block_.resize(from_file_ ? 0 : static_cast<size_t>(std::min(kBlockSize, out_.end - out_.start)));
    ExtendDeadline();
    Send(out_.head, &TConnection::SendContent);
  }

  void SendContent() {
    if (out_.start == out_.end) {
      out_ = {};
      if (request_.keep_alive) AwaitRequest();
      return;
    }
    if (from_file_) return SendFromFile();
    const auto wanted = static_cast<size_t>(std::min(kBlockSize, out_.end - out_.start));
    const size_t count = out_.content->Read(out_.start, {block_.data(), wanted});
    out_.start += static_cast<int64_t>(count);
    ExtendDeadline();
    if (count > 0) return Send({block_.data(), count}, &TConnection::SendContent);
    pause_.expires_after(kGrowthPollInterval);
    pause_.async_wait([self = shared_from_this()](error_code) { self->SendContent(); });
  }

  // Without a copy through the process. Where nothing goes and nothing is wrong, the file has shrunk, and the
  // connection closes as after a Read that raised.
  void SendFromFile() {
    error_code error;
    if (!socket_.native_non_blocking()) socket_.native_non_blocking(true, error);
    const auto wanted = static_cast<size_t>(std::min(kFileStepSize, out_.end - out_.start));
    const TFileSent sent = error ? TFileSent{.error = std::make_error_code(std::errc::not_supported)}
                                 : SendFileBytes(static_cast<intptr_t>(socket_.native_handle()),
                                                 out_.content->File()->Handle(), out_.start, wanted);
    out_.start += static_cast<int64_t>(sent.count);
    ExtendDeadline();
    if (sent.error == std::errc::operation_would_block ||
        sent.error == std::errc::resource_unavailable_try_again) {
      return socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](error_code failed) {
        if (!failed) self->SendContent();
      });
    }
    if (sent.error == std::errc::not_supported) {
      from_file_ = false;
      block_.resize(static_cast<size_t>(std::min(kBlockSize, out_.end - out_.start)));
      return SendContent();
    }
    if (sent.error || sent.count == 0) return;
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->SendContent(); });
  }

  // With TLS, the handshake's own bytes go too.
  void Send(std::string_view bytes, TStep next) {
    if (tls_) {
      if (!bytes.empty()) tls_->Encrypt(bytes);
      bytes = tls_->Output();
    }
    if (bytes.empty()) return (this->*next)();
    // Without the condition, each write would stop at 64 KiB.
    const auto all_at_once = [](error_code error, size_t) { return error ? 0 : SIZE_MAX; };
    asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), all_at_once,
                      [self = shared_from_this(), next](error_code error, size_t) {
                        if (self->tls_) self->tls_->ClearOutput();
                        if (!error) (*self.*next)();
                      });
  }

  TState& server_;
  const TCounted counted_{server_.connections};
  std::optional<TCounted> busy_;
  tcp::socket socket_;
  const std::string remote_ip_;
  asio::steady_timer watchdog_{socket_.get_executor()};
  asio::steady_timer pause_{socket_.get_executor()};
  steady_clock::time_point deadline_;
  bool has_asked_ = false;
  // Its place among those that may give way, until it is taken out. GUARDED_BY(server_.fresh_mutex)
  std::optional<std::list<std::weak_ptr<TConnection>>::iterator> fresh_place_;
  std::optional<TTlsServerSession> tls_;
  std::array<char, 4096> received_{};
  std::string input_;
  THttpServerRequest request_;
  THttpTransmission out_;
  bool from_file_ = false;  // the system sends the content's file
  std::string block_;
};

void THttpServer::TState::Listen() {
  error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address(options.ip, error), options.port);
  if (!error && !acceptor.open(endpoint.protocol(), error)) {
    KeepSocketFromChildren(static_cast<intptr_t>(acceptor.native_handle()));
    AllowPromptRebind(static_cast<intptr_t>(acceptor.native_handle()));
    if (!acceptor.bind(endpoint, error)) acceptor.listen(tcp::acceptor::max_listen_connections, error);
  }
  if (!error) return;
  throw ESocketError(
      Format("Cannot listen on %: %", HostAndPort(options.ip, options.port), AnsiToUtf8(error.message())));
}

void THttpServer::TState::Accept() {
  acceptor.async_accept(asio::make_strand(context), [this](error_code error, tcp::socket socket) {
    if (error) {
      accept_timer.expires_after(kAcceptRetryDelay);
      return accept_timer.async_wait([this](error_code) { Accept(); });
    }
    Accept();
    Admit(std::move(socket));
  });
}

void THttpServer::TState::Admit(tcp::socket socket) {
  KeepSocketFromChildren(static_cast<intptr_t>(socket.native_handle()));
  error_code error;
  std::string remote_ip = socket.remote_endpoint(error).address().to_string();
  if (error || bans.IsBanned(remote_ip) || (connections >= kMaxConnections && !MakeRoom())) return;
  socket.set_option(tcp::no_delay(true), error);
  std::make_shared<TConnection>(*this, std::move(socket), std::move(remote_ip))->Start();
}

bool THttpServer::TState::MakeRoom() {
  std::shared_ptr<TConnection> oldest;
  {
    const std::lock_guard lock(fresh_mutex);
    // One that cannot be locked is ending, and takes itself out.
    for (auto entry = fresh.begin(); entry != fresh.end(); ++entry) {
      if (!(oldest = entry->lock())) continue;
      oldest->fresh_place_.reset();
      fresh.erase(entry);
      break;
    }
  }
  if (!oldest) return false;
  oldest->GiveWay();
  return true;
}

void THttpServer::TState::RotateBans() {
  bans.Rotate();
  ban_timer.expires_after(1s);
  ban_timer.async_wait([this](error_code) { RotateBans(); });
}

void THttpServer::TState::Run() {
  while (!context.stopped()) {
    try {
      context.run();
    } catch (const std::exception&) {
      continue;  // it has cost only the connection whose step raised
    }
  }
}

THttpServer::THttpServer(THttpServerOptions options, TOnHttpRequest on_request)
    : state_(new TState{.options = std::move(options), .on_request = std::move(on_request)}) {
  TState& state = *state_;
  state.Listen();
  if (state.options.tls) state.tls = CreateServerContext(*state.options.tls, state.options.ip);
  state.Accept();
  state.RotateBans();
  TScopeExit undo([&] { Stop(); });
  for (int i = 0; i < state.options.threads; ++i) {
    state.threads.emplace_back(TThreadOptions{.name = state.options.thread_name}, [&state] { state.Run(); });
  }
  undo.Dismiss();
}

THttpServer::~THttpServer() { Stop(); }

void THttpServer::Stop() {
  state_->context.stop();
  for (TThread& thread : std::exchange(state_->threads, {})) thread.Join();
  error_code ignored;
  state_->acceptor.close(ignored);
}

int THttpServer::BusyConnections() const { return state_->busy_connections; }

}  // namespace zorv
