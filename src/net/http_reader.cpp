#include "net/http_reader.h"

#include <boost/beast/http/basic_parser.hpp>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/format.h"

namespace zorv {
namespace {

namespace http = boost::beast::http;
using boost::beast::error_code;
using TBeastText = boost::beast::string_view;

constexpr size_t kMaxHeadSize = 64 << 10;
constexpr size_t kBufferSize = 256 << 10;

std::string_view View(TBeastText text) { return {text.data(), text.size()}; }

}  // namespace

// It is not eager: one step yields at most one piece of the body, which stays where it was received.
class THttpReader::TParser : public http::basic_parser<false> {
 public:
  explicit TParser(bool without_body) {
    header_limit(kBufferSize);
    body_limit(std::numeric_limits<int64_t>::max());
    skip(without_body);
  }

  THttpResponse head;
  std::string_view piece;
  size_t piece_limit = SIZE_MAX;

 private:
  void on_response_impl(int status, TBeastText, int, error_code&) override { head.status = status; }
  void on_field_impl(http::field, TBeastText name, TBeastText value, error_code&) override {
    if (!is_header_done()) head.headers.Add(View(name), View(value));
  }
  size_t on_body_impl(TBeastText body, error_code&) override { return Take(body); }
  size_t on_chunk_body_impl(uint64_t, TBeastText body, error_code&) override { return Take(body); }
  size_t Take(TBeastText body) { return (piece = View(body).substr(0, piece_limit)).size(); }

  void on_request_impl(http::verb, TBeastText, TBeastText, int, error_code&) override {}
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<uint64_t>&, error_code&) override {}
  void on_chunk_header_impl(uint64_t, TBeastText, error_code&) override {}
  void on_finish_impl(error_code&) override {}
};

THttpReader::THttpReader(TSocket& socket, std::string& buffer) : socket_(socket), buffer_(buffer) {
  buffer_.resize(kBufferSize);
}

THttpReader::~THttpReader() = default;

THttpResponse THttpReader::ReadHead(bool without_body) {
  do {
    parser_ = std::make_unique<TParser>(without_body);
    while (!parser_->is_header_done()) Advance();
  } while (parser_->head.status / 100 == 1);
  THttpResponse head = std::move(parser_->head);
  head.content_length = std::max<int64_t>(ParseInt64(head.headers["Content-Length"]).value_or(-1), -1);
  return head;
}

std::string_view THttpReader::ReadBody(size_t at_most) {
  parser_->piece = {};
  parser_->piece_limit = at_most;
  while (!parser_->is_done() && parser_->piece.empty()) Advance();
  parser_->piece_limit = SIZE_MAX;
  return parser_->piece;
}

void THttpReader::ReadBodyTo(IHttpSink& sink) {
  for (std::span<char> space; !(space = sink.Space()).empty();) {
    const size_t count = ReadBodyInto(space);
    if (count == 0) return;
    sink.Received(count);
  }
  for (std::string_view piece; !(piece = ReadBody()).empty();) sink.Write(piece);
}

size_t THttpReader::ReadBodyInto(std::span<char> space) {
  for (;;) {
    // What came with the head, or after framing that was cut short, is copied.
    if (!unread_.empty() || parser_->is_done()) {
      const std::string_view piece = ReadBody(space.size());
      std::ranges::copy(piece, space.begin());
      return piece.size();
    }
    // A body of known length is read no further, and what follows another must fit the buffer.
    const uint64_t most = parser_->content_length_remaining().value_or(buffer_.size());
    std::string_view received(
        space.data(), ReceiveInto(space.first(static_cast<size_t>(std::min<uint64_t>(space.size(), most)))));
    if (received.empty()) continue;
    // The parser leaves the pieces in place; those of a chunked body move down over their framing.
    size_t filled = 0;
    while (!received.empty() && !parser_->is_done()) {
      parser_->piece = {};
      error_code error;
      received.remove_prefix(
          parser_->put(boost::asio::const_buffer(received.data(), received.size()), error));
      if (!parser_->piece.empty())
        std::memmove(space.data() + filled, parser_->piece.data(), parser_->piece.size());
      filled += parser_->piece.size();
      if (error == http::error::need_more) break;
      if (error) Fail(error.message());
    }
    if (!received.empty()) {
      std::memmove(buffer_.data(), received.data(), received.size());
      unread_ = {buffer_.data(), received.size()};
    }
    if (filled > 0) return filled;
  }
}

bool THttpReader::IsAtEnd() const { return parser_->is_done() && unread_.empty(); }

bool THttpReader::AllowsKeepAlive() const { return parser_->keep_alive(); }

void THttpReader::Advance() {
  if (unread_.empty()) return Receive();
  const bool in_head = !parser_->is_header_done();
  error_code error;
  const size_t used = parser_->put(boost::asio::const_buffer(unread_.data(), unread_.size()), error);
  unread_.remove_prefix(used);
  const bool starved = error == http::error::need_more;
  if (in_head) head_size_ += used;
  if (head_size_ > kMaxHeadSize || (starved && unread_.size() > kMaxHeadSize))
    Fail("its headers are too large");
  if (error && !starved) Fail(error.message());
  if (starved && parser_->piece.empty()) Receive();
}

void THttpReader::Receive() {
  const size_t kept = unread_.size();
  if (kept > 0) std::memmove(buffer_.data(), unread_.data(), kept);
  unread_ = {buffer_.data(), kept + ReceiveInto(std::span(buffer_).subspan(kept))};
}

size_t THttpReader::ReceiveInto(std::span<char> space) {
  size_t count = 0;
  try {
    count = socket_.Read(space);
  } catch (const ESocketClosed&) {
    if (!has_answer_) throw;
    Fail("the connection was reset before its end");
  }
  if (count > 0) {
    has_answer_ = true;
    return count;
  }
  if (!has_answer_) throw ESocketClosed(Format("% closed the connection without an answer", socket_.Peer()));
  if (!parser_->is_header_done() || !parser_->need_eof()) Fail("the connection was closed before its end");
  error_code error;
  parser_->put_eof(error);
  if (error) Fail(error.message());
  return 0;
}

void THttpReader::Fail(std::string_view problem) const {
  throw EHttpSocket(Format("Bad answer from %: %", socket_.Peer(), problem));
}

}  // namespace zorv
