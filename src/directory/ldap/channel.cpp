/*
 * Sends and receives whole LDAP messages, in Kerberos frames once Seal has been called. Incoming
 * bytes pass through Peek, which fills buffer_ from the socket or from unwrapped frames until
 * enough are there. position_ marks how much of it has been handed out, and Receive cuts off one
 * message at a time by its BER length.
 */
#include "directory/ldap/channel.h"

#include "base/owners.h"
#include "directory/ldap/ber.h"

namespace zorv {
namespace {

constexpr uint32_t kMaxFrameSize = 16 << 20;
constexpr size_t kSealOverhead = 128;

}  // namespace

void TLdapChannel::Seal(std::unique_ptr<TSecurityContext> context, size_t largest_frame) {
  seal_ = std::move(context);
  largest_piece_ = largest_frame > 2 * kSealOverhead ? largest_frame - kSealOverhead : kMaxFrameSize;
  // What came after the bind's answer must not pass for a sealed message.
  frames_ = buffer_.substr(position_);
  buffer_.resize(position_);
}

void TLdapChannel::Send(std::string_view message) {
  // Runs on every exit before Dismiss, because a message sent in part would leave the stream out
  // of step.
  TScopeExit close([&] { socket_.Close(); });
  std::string frames;
  for (size_t at = 0; seal_ && at < message.size(); at += largest_piece_) {
    const std::string token = seal_->Wrap(message.substr(at, largest_piece_), TProtection::Sealed);
    AppendBigEndian(frames, static_cast<uint32_t>(token.size()));
    frames += token;
  }
  if (seal_) message = frames;
  socket_.Write(message);
  sent_ = std::ssize(message);
  close.Dismiss();
}

// The buffer grows with what arrives, never by what is announced.
void TLdapChannel::Fill(std::string& buffer, size_t size) {
  while (buffer.size() < size) {
    const size_t count = socket_.Read(room_);
    if (count == 0) throw ESocketClosed("The connection is closed");
    buffer.append(room_, 0, count);
    received_ += static_cast<int64_t>(count);
  }
}

void TLdapChannel::ReceiveFrame() {
  Fill(frames_, 4);
  const auto size = TByteReader(frames_).ReadBigEndian<uint32_t>();
  if (size > kMaxFrameSize) throw EFrameTooLarge("A sealed frame is too large");
  Fill(frames_, 4 + size);
  buffer_ += seal_->Unwrap(std::string_view(frames_).substr(4, size), TProtection::Sealed);
  frames_.erase(0, 4 + size);
}

std::string_view TLdapChannel::Peek(uint64_t count) {
  while (buffer_.size() - position_ < count) {
    // Bytes already handed out are dropped only when more are needed; this moves the rest and ends
    // the life of earlier views.
    buffer_.erase(0, std::exchange(position_, 0));
    seal_ ? ReceiveFrame() : Fill(buffer_, buffer_.size() + 1);
  }
  return std::string_view(buffer_).substr(position_, static_cast<size_t>(count));
}

std::string_view TLdapChannel::Receive() {
  TScopeExit close([&] { socket_.Close(); });
  TByteReader start(Peek(2));
  if (start.ReadByte() != kBerSequence) return {};
  uint64_t length = start.ReadByte();
  const uint64_t length_size = length < 0x80 ? 0 : length - 0x80;
  if (length_size > 4) return {};
  if (length >= 0x80) length = 0;
  // 30 82 01 2C has two length bytes that give 300, so 304 bytes make up the message. Peek may
  // move the buffer, so start is not read again.
  for (const char byte : Peek(2 + length_size).substr(2)) length = length << 8 | static_cast<uint8_t>(byte);

  const std::string_view message = Peek(2 + length_size + length);
  position_ += message.size();
  close.Dismiss();
  return message;
}

}  // namespace zorv
