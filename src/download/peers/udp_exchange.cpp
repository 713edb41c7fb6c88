/*
 * Finds peers by UDP and answers those that ask. Broadcast opens a round by storing its sequence
 * number in current_seq_, sends the request and waits; meanwhile the sockets hand frames to
 * OnFrameReceived, where AddResponse collects the answers that match and wakes the waiting thread
 * once there are enough. Requests and pings from others are answered from that same callback.
 * mutex_ guards the round, and a current_seq_ of 0 means that none is open.
 */
#include "download/peers/udp_exchange.h"

#include "net/socket_options.h"

namespace zorv {
namespace {

using std::chrono::steady_clock;

constexpr const char* kThreadName = "udp-PeerCache";

// About a minute each.
int64_t CurrentPeriod() { return steady_clock::now().time_since_epoch() / std::chrono::milliseconds(65536); }

}  // namespace

// Both periods start at the current one, so bans are first rotated, and expired files first
// deleted, in the next.
THttpPeerCacheThread::THttpPeerCacheThread(TPeerAgent& agent, TPeerHoldings& holdings,
                                           std::function<int()> connections)
    : agent_(agent),
      holdings_(holdings),
      connections_(std::move(connections)),
      broadcast_ip_(agent.identity.adapter.Broadcast()),
      ban_period_(CurrentPeriod()),
      clean_up_period_(ban_period_),
      own_address_(agent.log, kThreadName, {agent.ip, agent.Port()}, {.broadcast = true}) {
  const auto on_frame = [this](const TDatagram& datagram) { OnFrameReceived(datagram); };
  // Where a socket bound to the agent's own address does not hear broadcasts, a second one, bound
  // to the broadcast address, listens for them.
  if (!BoundSocketsHearBroadcasts() && !broadcast_ip_.empty()) {
    broadcast_address_.emplace(agent.log, kThreadName, TUdpAddress{broadcast_ip_, agent.Port()},
                               TUdpOptions{.reuse_address = true});
    broadcast_address_->Start({on_frame});
  }
  // Only this socket gets OnIdle, so the two receivers do not share the period fields.
  own_address_.Start({on_frame, [this] { OnIdle(); }});
}

void THttpPeerCacheThread::Stop() {
  if (broadcast_address_) broadcast_address_->TerminateAndWaitFinished();
  own_address_.TerminateAndWaitFinished();
  const std::lock_guard lock(mutex_);
  // Lets a Broadcast that is still waiting return now with what it has, instead of at its timeout.
  // The receivers have ended by then, so nothing more can be added.
  current_seq_ = 0;
  enough_.notify_all();
}

THttpPeerCacheMessage THttpPeerCacheThread::MessageInit(THttpPeerCacheMessageKind kind, uint32_t seq) const {
  THttpPeerCacheMessage message = agent_.crypt.MessageInit(kind, seq);
  // The field has 16 bits: without the cap, 70000 connections would be sent as 4464.
  message.connections = static_cast<uint16_t>(std::min(connections_(), 0xFFFF));
  return message;
}

TBroadcastResult THttpPeerCacheThread::Broadcast(const THttpPeerCacheMessage& request) {
  const auto start = steady_clock::now();
  // There is one current_seq_ and one collection, so rounds run one at a time. Time spent waiting
  // here counts in the logged duration, as `start` is taken earlier.
  const std::lock_guard alone(one_broadcast_);
  std::unique_lock lock(mutex_);
  // Set before sending, with mutex_ held until the wait, so even an immediate answer finds the
  // round open. The number must not be 0, or the wait would end at once.
  current_seq_ = request.seq;
  const std::optional<std::string> error = Send(request, broadcast_ip_);
  agent_.Verbose("Broadcast: %:% % = %", broadcast_ip_, agent_.Port(), TPeerCacheMessageToText(request),
                 error.value_or("OK"));
  if (!error) {
    enough_.wait_for(lock, std::chrono::milliseconds(agent_.settings.broadcast_timeout_ms),
                     [&] { return current_seq_ == 0; });
  }
  // After a timeout this closes the round, so that stragglers are treated as late.
  current_seq_ = 0;
  TBroadcastResult result = std::exchange(collected_, {});
  // Stable, so that answers which compare equal stay in their order of arrival.
  std::ranges::stable_sort(
      result.answers, [](const auto& a, const auto& b) { return std::is_lt(ComparePeerResponses(a, b)); });
  agent_.log.Log(sllTrace, "Broadcast: %=%/% in %us", MessageKindName(request.kind), result.answers.size(),
                 result.counted, (steady_clock::now() - start) / std::chrono::microseconds(1));
  return result;
}

void THttpPeerCacheThread::OnFrameReceived(const TDatagram& datagram) {
  const std::string& sender = datagram.sender.ip;
  // The agent's own broadcasts can come back to it, and are dropped here.
  if (sender == agent_.ip || sender == "0.0.0.0") return;
  if (agent_.instable.IsBanned(sender)) return agent_.Verbose("banned /%", agent_.instable.Count());
  const TDecodedMessage decoded = agent_.crypt.MessageDecrypt(datagram.bytes);
  if (!agent_.CheckDecode(decoded, "OnFrameReceived")) {
    const std::string_view problem = DecodeResultName(decoded.result);
    // Relies on the order of the enum: up to mdAes the frame could not be opened, while later
    // results such as mdSeq concern what was in it.
    if (decoded.result <= mdAes)
      agent_.Verbose("unexpected % len=% [%]", problem, datagram.bytes.size(), sender);
    // Its source may be forged, so it does not ban an agent that has shown the secret.
    if (agent_.instable.BanSender(sender)) agent_.Verbose("ban IP after %", problem);
    return;
  }
  agent_.instable.Vouch(sender);
  const THttpPeerCacheMessage& message = decoded.message;
  if (message.IsAnswer() && message.dest_ip4 != agent_.Ip4()) {
    return agent_.Verbose("ignored % %<>%", MessageKindName(message.kind), Ip4ToText(message.dest_ip4),
                          agent_.IpPort());
  }
  // An answer may name another machine than its sender, and that one may be banned.
  if (message.IsAnswer() && agent_.instable.IsBanned(Ip4ToText(message.ip4))) {
    return agent_.Verbose("banned % named by %", Ip4ToText(message.ip4), sender);
  }
  const bool late = message.IsAnswer() && !AddResponse(message);
  agent_.Verbose("%%", late ? "late " : "", TPeerCacheMessageToText(message));
  // Both replies repeat the asker's sequence number, by which its AddResponse finds the round.
  if (message.kind == pcfPing) SendFrame(MessageInit(pcfPong, message.seq), message, sender);
  if (message.kind == pcfRequest) SendFrame(AnswerTo(message), message, sender);
}

THttpPeerCacheMessage THttpPeerCacheThread::AnswerTo(const THttpPeerCacheMessage& request) {
  THttpPeerCacheMessage answer = MessageInit(pcfResponseNone, request.seq);
  answer.hash = request.hash;
  if (agent_.Has(pcoNoServer)) return answer;
  // The limit itself is still served: with a limit of 32, the 33rd connection makes the agent
  // answer as overloaded.
  if (connections_() > agent_.settings.limit_client_count) {
    answer.kind = pcfResponseOverloaded;
    return answer;
  }
  // In this order a download that ends meanwhile is seen in one of its two forms.
  const THolding growing = holdings_.PartialFileName(request, false);
  const THolding finished = holdings_.LocalFileName(request, false);
  // A finished file wins when both lookups succeed.
  if (const THolding& found = finished.status == 200 ? finished : growing; found.status == 200) {
    answer.kind = found.partial ? pcfResponsePartial : pcfResponseFull;
    answer.size = found.size;
  }
  return answer;
}

bool THttpPeerCacheThread::AddResponse(const THttpPeerCacheMessage& answer) {
  const std::lock_guard lock(mutex_);
  if (answer.seq != current_seq_) return false;
  // Counts refusals too, so "2/5" in the log means that five answered and two of them were kept.
  ++collected_.counted;
  if (answer.kind == pcfResponseNone || answer.kind == pcfResponseOverloaded) return true;
  const int wanted = agent_.settings.broadcast_max_responses;
  if (std::ssize(collected_.answers) < wanted) collected_.answers.push_back(answer);
  // With a maximum of 3, the third usable answer ends the round and a fourth is late;
  // pcoUseFirstResponse ends it at the first.
  if (agent_.Has(pcoUseFirstResponse) || std::ssize(collected_.answers) >= wanted) {
    current_seq_ = 0;
    enough_.notify_all();
  }
  return true;
}

void THttpPeerCacheThread::SendFrame(THttpPeerCacheMessage answer, const THttpPeerCacheMessage& request,
                                     const std::string& ip) {
  // The first part ends up in the highest byte: 10, 0, 2 and 5 give 0x0A000205. The receiver
  // compares this with its own Ip4(), so both must use the same order. A part that is no number
  // from 0 to 255 counts as 0.
  answer.dest_ip4 = 0;
  for (const std::string_view part : Split(ip, ".")) {
    answer.dest_ip4 = answer.dest_ip4 << 8 | ParseInteger<uint8_t>(part).value_or(0);
  }
  // An asker on Windows is answered directly, others through the broadcast address. Those answers
  // reach other agents too, which ignore them by dest_ip4.
  const std::optional<std::string> error =
      Send(answer, request.os.kind == TPeerOs::kWindows ? ip : broadcast_ip_);
  agent_.Verbose("send %=%", MessageKindName(answer.kind), error.value_or("OK"));
}

std::optional<std::string> THttpPeerCacheThread::Send(const THttpPeerCacheMessage& message,
                                                      const std::string& ip) {
  // A socket error becomes a text for the log, so a failed send interrupts neither a receiver nor
  // the caller of Broadcast.
  try {
    own_address_.Send(agent_.crypt.MessageEncrypt(message), {ip, agent_.Port()});
  } catch (const ESocketError& error) {
    return error.what();
  }
  return std::nullopt;
}

void THttpPeerCacheThread::OnIdle() {
  const int64_t period = CurrentPeriod();
  // Storing the new period while comparing makes this run once per period, however often the
  // socket is idle.
  if (std::exchange(ban_period_, period) != period) {
    if (const size_t ended = agent_.instable.Rotate()) agent_.log.Log(sllTrace, "OnIdle: %", ended);
  }
  // The period is marked as done only when DeleteExpired returns true; otherwise the next idle
  // moment tries again.
  if (clean_up_period_ != period && holdings_.files.DeleteExpired()) clean_up_period_ = period;
}

}  // namespace zorv
