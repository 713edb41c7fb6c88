#include "net/http_client.h"

#include "base/encoding.h"
#include "base/format.h"
#include "base/owners.h"
#include "net/gzip.h"
#include "net/http_reader.h"

namespace zorv {
namespace {

constexpr size_t kMaxContentSize = 512 << 20;
constexpr size_t kMaxErrorPageSize = 1 << 20;
constexpr size_t kUploadPieceSize = 128 << 10;

bool IsToken(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return IsLetterOrDigit(c) || Contains("!#$%&'*+-.^_`|~", std::string_view(&c, 1));
  });
}

bool HasControlCharacter(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return IsBlankOrControl(c) && c != ' ' && c != '\t'; });
}

// Nothing that could end a line early gets past here. The message leaves out the value, which may be secret.
TSecret WriteHead(std::string_view method, std::string_view target, const THttpHeaders& headers) {
  if (!IsToken(method) || std::ranges::any_of(target, IsBlankOrControl)) {
    throw EHttpSocket("Invalid character in the method or the address of a request");
  }
  for (const auto& [name, value] : headers) {
    if (!IsToken(name)) throw EHttpSocket("Invalid character in the name of a request header");
    if (HasControlCharacter(value)) throw EHttpSocket(Format("Invalid character in the % header", name));
  }
  return TSecret(Format("% % HTTP/1.1\r\n%\r\n", method, target, headers.Lines()));
}

void AddUnlessSet(THttpHeaders& headers, std::string_view name, std::string_view value) {
  if (!value.empty() && !headers.Has(name)) headers.Add(name, value);
}

void AddProxyAuthorization(THttpHeaders& headers, const TUri& proxy) {
  AddUnlessSet(headers, "Proxy-Authorization", BasicAuthorization(proxy.user, proxy.password).Reveal());
}

TSecret ConnectionKey(const TUri& target, const std::optional<TUri>& proxy, const TNetTlsContext& tls) {
  const TUri via = proxy.value_or(TUri());
  return TSecret(Format("%\n%:%@%\n%%\n%\n%\n%\n%\n%\n%", target.Origin(), via.user, via.password,
                        via.Origin(), tls.ignore_certificate_errors, tls.allow_deprecated_tls,
                        tls.ca_certificates_file, tls.host_names_csv, tls.cipher_list, tls.certificate_file,
                        tls.private_key_file, tls.private_password.Reveal()));
}

bool IsRedirection(int status) { return (status >= 301 && status <= 303) || status == 307 || status == 308; }

bool IsRepeatable(std::string_view method) { return TextInList(method, {"GET", "HEAD", "PUT", "DELETE"}); }

void CheckRange(const THttpRange& asked, const THttpResponse& head) {
  if (head.status != 206) return;
  const std::string_view given = head.headers["Content-Range"];
  if (asked.IsWhole() || !StartsWithIgnoreCase(given, Format("bytes %-", asked.start))) {
    throw EHttpSocket(Format("The server sent a range that was not asked for (%)", given));
  }
}

}  // namespace

TSecret BasicAuthorization(std::string_view user, std::string_view password) {
  if (user.empty()) return {};
  return TSecret("Basic " + ToBase64(TSecret(Format("%:%", user, password)).Reveal()));
}

TSecret BearerAuthorization(std::string_view token) {
  return token.empty() ? TSecret() : TSecret(Format("Bearer %", token));
}

THttpClientSocket::THttpClientSocket(TUri server, THttpClientOptions options)
    : server_(std::move(server)), options_(std::move(options)) {}

void THttpClientSocket::Reset(TUri server, THttpClientOptions options) {
  server_ = std::move(server);
  options_ = std::move(options);
}

THttpResponse THttpClientSocket::Request(THttpRequest request) {
  THttpResponse response = FollowRedirections(request);
  const TUri& answerer =
      response.redirections.empty() ? request.location.value_or(server_) : response.redirections.back().to;
  if (response.status != 401 || !IsOwnServer(answerer) || !options_.on_authorize || in_authorize_)
    return response;

  in_authorize_ = true;
  const TScopeExit leave([&] { in_authorize_ = false; });
  const TOnHttpAuthorize authorize = options_.on_authorize;  // it may replace itself
  return authorize(*this, request, response) ? FollowRedirections(request) : response;
}

THttpResponse THttpClientSocket::FollowRedirections(const THttpRequest& request) {
  TUri target = request.location.value_or(server_);
  if (!request.location) target.address = request.address.substr(request.address.starts_with('/') ? 1 : 0);
  const std::string url = target.Text();
  std::optional<THttpRequest> as_get;
  std::vector<THttpRedirection> redirections;
  for (;;) {
    const THttpRequest& current = as_get ? *as_get : request;
    THttpResponse response = Exchange(target, current);
    if (options_.on_log) {
      options_.on_log(Format("% %/%: %", current.method, target.Origin(), target.Path(), response.status));
    }
    const auto answer = [&] {
      response.url = url;
      response.redirections = std::move(redirections);
      return std::move(response);
    };
    if (!IsRedirection(response.status) || !response.headers.Has("Location") ||
        std::ssize(redirections) >= options_.redirect_max) {
      return answer();
    }
    const std::optional<TUri> next = target.Resolve(response.headers["Location"]);
    if (!next || !TextInList(next->scheme, {"http", "https"})) {
      throw EHttpSocket(
          Format("Cannot follow the redirection to %", MaskUrlPassword(response.headers["Location"])));
    }
    const bool turns_to_get = response.status == 303 ? !TextInList(current.method, {"GET", "HEAD"})
                                                     : response.status < 303 && current.method == "POST";
    // A body, such as a password, goes only to the origin that it was meant for: not to another host, nor
    // from https to plain http. The caller gets the redirection itself.
    const bool has_body = !current.content.empty() || current.body;
    if (has_body && !turns_to_get && next->Origin() != target.Origin()) return answer();
    redirections.push_back({std::exchange(target, *next), std::move(response.headers), *next});
    if (turns_to_get) {
      as_get = {.headers = request.headers, .keep_alive = request.keep_alive, .sink = request.sink};
    }
  }
}

THttpResponse THttpClientSocket::Exchange(const TUri& target, const THttpRequest& request) {
  const TSecret head = HeadOf(target, request);
  // What is left of an answer must never be taken for the next one.
  TScopeExit close([&] { Close(); });
  const TScopeExit forget_sink([&] { socket_.SetOnWait({}); });
  if (request.sink) socket_.SetOnWait([&] { request.sink->OnWait(); });

  for (;;) {
    const bool kept = Connect(target);
    THttpReader reader(socket_, buffer_);
    THttpResponse response;
    bool sent = false;
    try {
      Send(head.Reveal(), request);
      sent = true;
    } catch (const ESocketClosed&) {
      // A server that refuses an upload need not read it; its answer, or the lack of one, says more.
    }
    try {
      response = reader.ReadHead(request.method == "HEAD");
    } catch (const ESocketClosed&) {
      if (!kept || (sent && !IsRepeatable(request.method))) throw;
      Close();
      continue;
    }
    ReadBody(reader, request, response);
    if (sent && request.keep_alive.count() > 0 && reader.IsAtEnd() && reader.AllowsKeepAlive())
      close.Dismiss();
    return response;
  }
}

void THttpClientSocket::Open(IHttpSink* sink) {
  const TScopeExit forget_sink([&] { socket_.SetOnWait({}); });
  if (sink) socket_.SetOnWait([sink] { sink->OnWait(); });
  Connect(server_);
}

TNetTlsContext THttpClientSocket::TlsFor(const TUri& target) const {
  if (!target.IsHttps()) return {};
  if (IsOwnServer(target)) return options_.tls;
  TNetTlsContext tls = options_.tls_for_redirection ? options_.tls_for_redirection(target) : options_.tls;
  tls.host_names_csv = tls.certificate_file = tls.private_key_file = "";
  return tls;
}

bool THttpClientSocket::Connect(const TUri& target) {
  if (!TextInList(target.scheme, {"http", "https"})) {
    throw EHttpSocket(Format("Unsupported URL scheme %", target.scheme));
  }
  TNetTlsContext tls = TlsFor(target);
  TSecret key = ConnectionKey(target, options_.proxy, tls);
  socket_.SetTimeout(options_.timeout);
  if (key.Reveal() == connection_key_.Reveal() && socket_.IsAlive()) return true;

  TScopeExit close([&] { Close(); });
  const TUri& first_hop = options_.proxy ? *options_.proxy : target;
  socket_.SetTimeout(options_.connect_timeout.value_or(options_.timeout));
  socket_.Connect(first_hop.host, first_hop.port);
  socket_.SetTimeout(options_.timeout);
  if (options_.tcp_keep_alive.count() > 0) socket_.EnableKeepAlive(options_.tcp_keep_alive);
  if (target.IsHttps()) {
    if (options_.proxy) OpenTunnel(target);
    try {
      socket_.StartTls(tls, target.host);
    } catch (const EBadKeyPassword&) {
      if (options_.on_bad_key_password) options_.on_bad_key_password(tls.certificate_file);
      throw;
    }
  }
  if (options_.on_log) options_.on_log(Format("Connected to %", target.Origin()));
  connection_key_ = std::move(key);
  close.Dismiss();
  return false;
}

void THttpClientSocket::OpenTunnel(const TUri& target) {
  const std::string destination = HostAndPort(target.host, target.port);
  THttpHeaders headers{{"Host", destination}};
  AddUnlessSet(headers, "User-Agent", options_.user_agent);
  AddProxyAuthorization(headers, *options_.proxy);
  socket_.Write(WriteHead("CONNECT", destination, headers).Reveal());
  const THttpResponse answer = THttpReader(socket_, buffer_).ReadHead(true);
  if (answer.status / 100 != 2) {
    throw EProxyRefused(Format("The proxy % refused the connection to %: %", socket_.Peer(), destination,
                               answer.StatusText()));
  }
}

TSecret THttpClientSocket::HeadOf(const TUri& target, const THttpRequest& request) const {
  THttpHeaders headers{{"Host", target.Authority()}};
  const bool own = IsOwnServer(target);
  for (const auto& [name, value] : request.headers) {
    if (TextInListIgnoreCase(name, {"Host", "Content-Length", "Transfer-Encoding"})) continue;
    if (own || !TextInListIgnoreCase(name, {"Authorization", "Cookie"})) headers.Add(name, value);
  }
  if (own) AddUnlessSet(headers, "Authorization", options_.authorization.Reveal());
  AddUnlessSet(headers, "User-Agent", options_.user_agent);
  AddUnlessSet(headers, "Accept", "*/*");
  if (options_.accept_gzip && !request.sink) AddUnlessSet(headers, "Accept-Encoding", "gzip");
  AddUnlessSet(headers, "Connection", request.keep_alive.count() > 0 ? "keep-alive" : "close");
  if (const auto [start, end] = request.range; !request.range.IsWhole()) {
    headers.Add("Range", Format("bytes=%-%", start, end > 0 ? std::to_string(end) : ""));
  }
  const int64_t size = request.body ? request.body->Size() : std::ssize(request.content);
  if (size > 0 || TextInList(request.method, {"POST", "PUT", "PATCH"})) {
    AddUnlessSet(headers, "Content-Type", request.content_type);
    headers.Add("Content-Length", std::to_string(size));
  }
  const bool through_proxy = options_.proxy && !target.IsHttps();
  if (through_proxy) AddProxyAuthorization(headers, *options_.proxy);
  const std::string address = through_proxy ? target.Text() : "/" + target.address;
  return WriteHead(request.method, ReplaceAll(address, " ", "%20"), headers);
}

void THttpClientSocket::Send(std::string_view head, const THttpRequest& request) {
  socket_.Write(head);
  if (!request.body) return socket_.Write(request.content);
  request.body->Rewind();
  std::string piece(kUploadPieceSize, '\0');
  for (int64_t left = request.body->Size(); left > 0;) {
    const auto wanted = static_cast<size_t>(std::min<int64_t>(left, kUploadPieceSize));
    const size_t count = request.body->Read({piece.data(), wanted});
    if (count == 0) throw EHttpSocket("The body of the request is shorter than announced");
    socket_.Write({piece.data(), count});
    left -= static_cast<int64_t>(count);
  }
}

void THttpClientSocket::ReadBody(THttpReader& reader, const THttpRequest& request, THttpResponse& response) {
  if (request.method == "HEAD") return;
  std::string_view piece;
  if (request.sink && (response.status == 200 || response.status == 206)) {
    CheckRange(request.range, response);
    request.sink->Begin(response);
    reader.ReadBodyTo(*request.sink);
    if (socket_.WasCutShort()) {
      throw EHttpSocket(Format("Bad answer from %: TLS was not closed at its end", socket_.Peer()));
    }
    return;
  }

  const size_t kept = request.keep_at_most > 0 ? request.keep_at_most
                      : request.sink           ? kMaxErrorPageSize
                                               : SIZE_MAX;
  std::string& content = response.content;
  while (content.size() < kept && !(piece = reader.ReadBody()).empty()) {
    content.append(piece.substr(0, kept - content.size()));
    if (content.size() > kMaxContentSize)
      throw EHttpSocket(Format("The answer of % is too large", socket_.Peer()));
  }
  if (options_.accept_gzip && !content.empty() && content.size() < kept &&
      SameText(response.headers["Content-Encoding"], "gzip")) {
    content = Gunzip(content, kMaxContentSize);
  }
  response.content_length = std::ssize(content);
}

}  // namespace zorv
