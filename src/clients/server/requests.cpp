#include "base/owners.h"
#include "clients/server/server.h"
#include "common/base_dir.h"
#include "common/log.h"
#include "download/http/responses.h"

namespace zorv {
namespace {

std::string_view CookieName(const THttpHeader& line) { return SplitOnce(line.value, "=").first; }

}  // namespace

std::string TZorvServer::BuildRequestURL(std::string_view action, const TQuery& query) const {
  std::string address = TUri::Parse(settings_.url).value_or(TUri()).address;
  if (!address.empty() && !action.starts_with('/')) address += '/';
  address = query.AppendedTo(address.append(action));
  RefuseLineBreaks("action", address);
  return address;
}

THttpHeaders TZorvServer::BuildRequestHeaders(std::string_view address, std::string_view lines) {
  const std::string url = UrlOf(TUri::Parse(settings_.url).value_or(TUri()), address);
  const THttpHeaders own = own_cookies_.GetCookieHeader(url);
  THttpHeaders headers = own;
  for (const THttpHeader& cookie : session_->GetCookieManager().GetCookieHeader(url)) {
    if (std::ranges::find(own, CookieName(cookie), CookieName) == own.end())
      headers.Add(cookie.name, cookie.value);
  }
  for (const std::string& line : StrSplit(ReplaceAll(lines, "\r", "\n"), "\n", true)) {
    if (!line.starts_with("Cookie:")) headers.AddLines(line);
  }
  return headers;
}

THttpResponse TZorvServer::HttpRequest(const TServerRequest& request) {
  TLogFamily& log = DefaultLog();
  const TLogScope scope(log, "TZorvServer.HttpRequest URL %/%", MaskUrlPassword(settings_.url),
                        request.action);
  RequireServerUrl();
  const std::string address = BuildRequestURL(request.action, request.query);

  const std::lock_guard lock(request_lock_);
  answered_ = false;
  if (in_request_ || in_authorize_) {
    log.Log(sllError, "TZorvServer.HttpRequest is not reentrant. Aborting request with 666 status");
    return {.url = address, .status = kHttpClientError};
  }
  in_request_ = true;
  const TScopeExit leave([&] { in_request_ = false; });

  try {
    log.Log(sllDebug, "Get httpclient");
    GetHttpClient(request.action, true);
    log.Log(sllDebug, "done httpclient");
  } catch (const EError& error) {
    log.Log(sllDebug, "Error httpclient %", error.what());
    return HttpClientErrorResponse(settings_.url, error);
  }
  if (!TextInList(request.method, {"GET", "POST", "DELETE"})) {
    throw EError(Sprintf("Unsupported method %s", request.method));
  }
  THttpClientOptions& options = client_.Options();
  if (request.use_negotiate)
    options.on_authorize = std::bind_front(&TZorvServer::OnHttpClientNegotiate, this);

  THttpResponse response = Send(client_, request);
  // This is how a front end refuses a certificate that it does not trust.
  if (response.status == 400 && !options.tls.certificate_file.empty()) {
    options.tls.certificate_file = options.tls.private_key_file = "";
    response = Send(client_, request);
  }
  answered_ = response.status != kHttpClientError;
  if (response.status == kHttpClientError || response.status == 408) client_stale_ = true;
  if (request.raise_on_error) RaiseForStatus(response);
  return response;
}

THttpResponse TZorvServer::HttpRequestMultipart(const TServerRequest& request) {
  if (!TextInList(request.method, {"POST", "PUT"}))
    throw EError(Sprintf("Method %s not handled", request.method));
  const std::lock_guard lock(request_lock_);
  THttpResponse response = Send(GetHttpClient(request.action, true), request);
  if (request.raise_on_error) RaiseForStatus(response);
  return response;
}

void TZorvServer::RequireServerUrl() const {
  if (settings_.url.empty()) {
    throw EError(Sprintf("zorv_server is not defined in your %s ini file", GetZorvConfigFileName()));
  }
}

THttpResponse TZorvServer::Send(THttpClientSocket& client, const TServerRequest& request) {
  THttpRequest http{.method = request.method,
                    .address = BuildRequestURL(request.action, request.query),
                    .keep_alive = std::chrono::milliseconds(settings_.keep_alive_ms)};
  http.headers = BuildRequestHeaders(http.address, request.headers);
  if (!http.headers.Has("Accept")) http.headers.Add("Accept", kJsonContentType);
  if (TextInList(request.method, {"POST", "PUT"})) {
    http.content_type = request.content_type;
    http.content = request.content;
    http.body = request.body;
  }
  return RequestOrClientError(client, std::move(http));
}

}  // namespace zorv
