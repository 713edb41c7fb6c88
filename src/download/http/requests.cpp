#include "download/http/requests.h"

#include "common/log.h"
#include "download/http/responses.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr std::pair<std::string_view, std::string_view> kContentTypes[] = {
    {".json", "application/json"}, {".zip", "application/zip"}, {".xml", "text/xml"},
    {".html", "text/html"},        {".txt", "text/plain"},      {".png", "image/png"}};

std::string_view ContentTypeOf(std::string_view path) {
  for (const auto& [extension, type] : kContentTypes) {
    if (SameText(FileExtension(path), extension)) return type;
  }
  return "application/octet-stream";
}

// 404 for what is no file. Raises ESystemError for a file that cannot be read.
THttpResponse LoadFileUrl(std::string_view url, std::string_view method) {
  const std::string path = FileUrlToPath(url);
  const std::optional<TFileStatus> status = FileStatus(path);
  THttpResponse response{.url = std::string(url), .status = 404};
  if (!status || status->kind != TFileKind::File) return response;
  const TFile readable(path, TOpenMode::Read);
  response.status = 200;
  response.content_length = status->size;
  response.headers.Add("Content-Type", ContentTypeOf(path));
  response.headers.Add("Last-Modified", HttpDateText(status->modified));
  if (method != "HEAD") response.content = FileToString(path);
  return response;
}

void AddExtraHeaders(THttpHeaders& headers, std::string_view extra, const TUri& server) {
  if (extra.empty()) headers.Add("Referer", Format("%://%", server.scheme, server.host));
  headers.AddLines(extra);
}

TZorvCookieManager* CookiesOf(const THttpSettings& settings) {
  return settings.session ? &settings.session->GetCookieManager() : nullptr;
}

THttpResponse Send(THttpClientSocket& client, std::string_view url, THttpRequest request,
                   TZorvCookieManager* cookies) {
  request.address = client.Server().address;
  THttpResponse response = client.Request(std::move(request));
  response.url = url;
  if (cookies) cookies->MergeCookies(response);
  return response;
}

THttpResponse Probe(std::string_view url, const THttpSettings& settings) {
  const TUri server = ParseUrl(url);
  THttpClientSocket client(server, HttpClientOptionsFor(server, settings));
  THttpRequest request{.method = "HEAD", .headers = SessionCookies(settings, url)};
  request.headers.Add("Accept-Encoding", "identity");
  AddAcceptLanguage(request.headers);

  if (client.Options().proxy && settings.on_proxy_authorization) {
    // A proxy refuses a tunnel with an error, and a plain request with a status.
    try {
      THttpResponse response = Send(client, url, request, CookiesOf(settings));
      if (response.status != 407) return response;
    } catch (const EProxyRefused& error) {
      DefaultLog().Log(sllDebug, "%", error.what());
    }
    settings.on_proxy_authorization(*client.Options().proxy);
  }
  return Send(client, url, request, CookiesOf(settings));
}

}  // namespace

THttpResponse HttpGetRequest(std::string_view url, const THttpSettings& settings, std::string_view method,
                             std::string_view extra_headers) {
  if (IsFileUrl(url)) {
    try {
      return LoadFileUrl(url, method);
    } catch (const ESystemError&) {
      return {.url = std::string(url), .status = 404};
    }
  }
  const TUri server = ParseUrl(url);
  if (!TextInList(method, {"GET", "HEAD", "DELETE"})) throw EError(Sprintf("Unsupported method %s", method));
  THttpClientSocket client(server, HttpClientOptionsFor(server, settings));
  client.Options().accept_gzip = true;
  THttpRequest request{.method = std::string(method), .headers = SessionCookies(settings, url)};
  AddAcceptLanguage(request.headers);
  AddExtraHeaders(request.headers, extra_headers, server);
  return Send(client, url, std::move(request), CookiesOf(settings));
}

THttpResponse HttpPostRequest(std::string_view url, THttpPost post, const THttpSettings& settings) {
  const TUri server = ParseUrl(url);
  THttpClientSocket client(server, HttpClientOptionsFor(server, settings));
  client.Options().accept_gzip = true;
  if (!post.user.empty())
    client.Options().authorization = BasicAuthorization(post.user, post.password.Reveal());
  TZorvCookieManager* cookies = post.cookies ? post.cookies : CookiesOf(settings);
  THttpRequest request{.method = post.method,
                       .headers = cookies ? cookies->GetCookieHeader(url) : THttpHeaders(),
                       .content_type = post.content_type,
                       .content = std::move(post.content)};
  AddExtraHeaders(request.headers, post.extra_headers, server);
  return Send(client, url, std::move(request), cookies);
}

TProbeResult::operator bool() const { return !IsClientErrorStatus(response.status); }

TProbeResult ZorvWget_Try(std::string_view url, const THttpSettings& settings) {
  const TLogScope scope(DefaultLog(), "ZorvWget_Try %", MaskUrlPassword(url));
  if (!IsFileUrl(url)) return {Probe(url, settings)};
  try {
    return {LoadFileUrl(url, "HEAD")};
  } catch (const ESystemError& error) {
    return {{.url = std::string(url), .status = 666, .content = error.what()}};
  }
}

}  // namespace zorv
