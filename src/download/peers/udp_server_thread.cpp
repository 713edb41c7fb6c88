#include "download/peers/udp_server_thread.h"

namespace zorv {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

constexpr auto kEndTimeout = 5000ms;

TUdpServerThread::TUdpServerThread(TLogFamily& log, std::string name, TUdpAddress address,
                                   const TUdpOptions& options)
    : log_(log), name_(std::move(name)), address_(std::move(address)), options_(options) {
  log_.Log(sllTrace, "Create: bind %:% for input requests on %", address_.ip, address_.port, name_);
  try {
    DoBind();
  } catch (const ESocketError& error) {
    log_.Log(sllWarning, "DoBind=%", error.what());
    throw EUdpServer(Format("Create binding error on %:% (%)", address_.ip, address_.port, error.what()));
  }
}

void TUdpServerThread::Start(THandlers handlers) {
  thread_ = TThread({.name = name_}, [this, handlers = std::move(handlers)] {
    DoExecute(handlers);
    const std::lock_guard lock(mutex_);
    finished_ = true;
    wake_.notify_all();
  });
}

void TUdpServerThread::TerminateAndWaitFinished() {
  std::unique_lock lock(mutex_);
  terminated_ = true;
  if (socket_) socket_->Abort();
  socket_.reset();
  wake_.notify_all();
  if (!thread_.Joinable()) return;
  log_.Log(sllDebug, "Destroy: ending % - processing=%", name_, !finished_);
  const bool ended = wake_.wait_for(lock, kEndTimeout, [&] { return finished_; });
  log_.Log(ended ? sllDebug : sllWarning, "Destroy: TerminateAndWaitFinished Processing=% [%]", !ended,
           name_);
  lock.unlock();
  // Its handlers use what its owner is about to free, so it cannot be left behind.
  thread_.Join();
}

void TUdpServerThread::Send(std::string_view bytes, const TUdpAddress& to) { Socket()->Send(bytes, to); }

void TUdpServerThread::DoBind() {
  log_.Log(sllDebug, "DoBind %:%", address_.ip, address_.port);
  const std::lock_guard lock(mutex_);
  if (!terminated_) socket_ = std::make_shared<TUdpSocket>(address_, options_);
}

std::shared_ptr<TUdpSocket> TUdpServerThread::Socket() {
  const std::lock_guard lock(mutex_);
  if (!socket_) throw ESocketError(Format("%:% is not bound", address_.ip, address_.port));
  return socket_;
}

void TUdpServerThread::DoExecute(const THandlers& handlers) {
  while (!terminated_) {
    try {
      Receive(handlers);
    } catch (const ESocketError& error) {
      if (terminated_) break;
      log_.Log(sllWarning, "DoExecute: abort after RecvFrom=%", error.what());
      Rebind();
    } catch (const std::exception& error) {
      log_.Log(sllWarning, "DoExecute: ignored %", error.what());
    }
  }
  log_.Log(sllDebug, "DoExecute: Terminated");
}

void TUdpServerThread::Receive(const THandlers& handlers) {
  const std::shared_ptr<TUdpSocket> socket = Socket();
  for (auto next_idle = steady_clock::now() + 1s; !terminated_;) {
    const std::optional<TDatagram> datagram = socket->Receive(1s);
    if (datagram && !datagram->bytes.empty() && datagram->bytes != "shutdown") {
      handlers.on_frame_received(*datagram);
    }
    if (!handlers.on_idle || steady_clock::now() < next_idle) continue;
    next_idle = steady_clock::now() + 1s;
    handlers.on_idle();
  }
}

void TUdpServerThread::Rebind() {
  for (auto delay = 1000ms;; delay += delay < 10s ? delay / 4 : 0ms) {
    log_.Log(sllDebug, "DoExecute: % AutoRebind attempt retry=% rebind=%", name_, ++rebind_retry_,
             rebind_count_);
    std::unique_lock lock(mutex_);
    socket_.reset();
    if (wake_.wait_for(lock, delay, [&] { return terminated_.load(); })) return;
    lock.unlock();
    try {
      DoBind();
      ++rebind_count_;
      return;
    } catch (const ESocketError& error) {
      log_.Log(sllWarning, "DoExecute: DoBind=% -> sleep and retry", error.what());
    }
  }
}

}  // namespace zorv
