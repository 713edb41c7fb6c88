#include "net/http_server_message.h"

#include "base/format.h"
#include "base/text.h"

namespace zorv {
namespace {

struct TByteSpan {
  int64_t start = 0;
  int64_t end = 0;  // after the last byte; not above `start` when the range cannot be satisfied
};

// Nothing for what is not one well-formed range: the whole content is the answer to that.
std::optional<TByteSpan> ParseRange(std::string_view header, int64_t size) {
  const auto [unit, range] = SplitOnce(header, "=");
  if (!SameText(unit, "bytes") || !Contains(range, "-")) return std::nullopt;
  const auto [first_text, last_text] = SplitOnce(range, "-");
  const int64_t first = ParseInt64(first_text).value_or(-1);
  const int64_t last = ParseInt64(last_text).value_or(-1);
  if (first_text.empty() && last >= 0) return TByteSpan{size - std::min(last, size), size};
  if (first >= 0 && last_text.empty()) return TByteSpan{first, size};
  if (first >= 0 && first <= last) return TByteSpan{first, std::min(last, size - 1) + 1};
  return std::nullopt;
}

}  // namespace

std::optional<THttpServerRequest> THttpServerRequest::Parse(std::string_view head) {
  const auto [line, header_lines] = SplitOnce(head, "\r\n");
  const std::vector<std::string_view> words = Split(line, " ");
  if (words.size() != 3 || !TextInList(words[2], {"HTTP/1.0", "HTTP/1.1"}) ||
      std::ranges::any_of(line, [](char c) { return c != ' ' && IsBlankOrControl(c); })) {
    return std::nullopt;
  }
  THttpServerRequest request{.method = std::string(words[0]), .url = std::string(words[1])};
  THttpHeaders& headers = request.headers;
  headers.AddLines(header_lines);
  const bool has_body = headers.Has("Transfer-Encoding") || !TextInList(headers["Content-Length"], {"", "0"});
  request.keep_alive = !has_body && words[2] == "HTTP/1.1" && !SameText(headers["Connection"], "close");
  return request;
}

std::string_view THttpServerRequest::BearerToken() const {
  const auto [scheme, token] = SplitOnce(headers["Authorization"], " ");
  return SameText(scheme, "Bearer") ? Trim(token) : "";
}

THttpTransmission::THttpTransmission(const THttpServerRequest& request, THttpServerAnswer answer) {
  THttpHeaders& headers = answer.headers;
  TByteSpan span{0, answer.text.empty() ? answer.size : std::ssize(answer.text)};
  if (answer.content) {
    headers.Add("Accept-Ranges", "bytes");
    if (const std::optional<TByteSpan> range = ParseRange(request.headers["Range"], answer.size)) {
      const bool fits = range->start < range->end;
      span = fits ? *range : TByteSpan();
      answer.status = fits ? 206 : 416;
      headers.Add("Content-Range",
                  Format("bytes %/%", fits ? Format("%-%", span.start, span.end - 1) : "*", answer.size));
    }
  }
  if (answer.status != 204) headers.Add("Content-Length", std::to_string(span.end - span.start));
  headers.Add("Connection", request.keep_alive ? "keep-alive" : "close");
  head = Format("HTTP/1.1 % %\r\n%\r\n", answer.status, HttpReasonPhrase(answer.status), headers.Lines());
  if (request.method == "HEAD") return;
  head += answer.text;
  if (!answer.content) return;
  content = std::move(answer.content);
  start = span.start;
  end = span.end;
  content->Select(start, end);
}

}  // namespace zorv
