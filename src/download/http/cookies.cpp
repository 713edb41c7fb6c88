#include "download/http/cookies.h"

#include "base/format.h"
#include "base/json_text.h"

namespace zorv {
namespace {

TZorvCookie ParseCookie(std::string_view text, const TUri& source) {
  const auto [name, after_name] = SplitOnce(text, "=");
  const auto [value, attributes] = SplitOnce(after_name, ";");
  TZorvCookie cookie{.name = std::string(name),
                     .value = std::string(value),
                     .domain = source.host,
                     .from_https = source.IsHttps()};
  for (const std::string_view attribute : Split(attributes, ";")) {
    const auto [key, setting] = SplitOnce(attribute, "=");
    if (SameText(Trim(key), "Expires")) cookie.expires = setting;
    if (SameText(Trim(key), "Path")) cookie.path = setting;
    if (SameText(Trim(key), "Secure")) cookie.secure = true;
    if (SameText(Trim(key), "HttpOnly")) cookie.http_only = true;
  }
  return cookie;
}

std::string RequestPath(const TUri& uri) { return Format("/%", uri.Path()); }

bool GoesTo(const TZorvCookie& cookie, const TUri& uri) {
  const bool https_only = cookie.secure && cookie.from_https;
  return SameText(cookie.domain, uri.host) && RequestPath(uri).starts_with(cookie.path) &&
         (uri.IsHttps() || !https_only);
}

}  // namespace

TZorvCookieArray ParseSetCookies(std::string_view url, std::string_view header_lines) {
  constexpr std::string_view kPrefix = "Set-Cookie: ";
  const std::optional<TUri> source = TUri::Parse(url);
  if (!source) return {};
  TZorvCookieArray cookies;
  for (std::string_view line : Split(header_lines, "\n")) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (StartsWithIgnoreCase(line, kPrefix))
      cookies.push_back(ParseCookie(line.substr(kPrefix.size()), *source));
  }
  return cookies;
}

THttpHeaders TZorvCookieManager::GetCookieHeader(std::string_view url) {
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri) return {};
  const std::lock_guard lock(mutex_);
  PurgeExpired();
  THttpHeaders headers;
  for (const TZorvCookie& cookie : cookies_) {
    if (GoesTo(cookie, *uri)) headers.Add("Cookie", Format("%=%", cookie.name, cookie.value));
  }
  return headers;
}

void TZorvCookieManager::MergeCookies(std::string_view url, std::string_view header_lines) {
  const std::lock_guard lock(mutex_);
  PurgeExpired();
  for (TZorvCookie& cookie : ParseSetCookies(url, header_lines)) {
    const auto stored = std::ranges::find_if(cookies_, [&](const TZorvCookie& other) {
      return other.name == cookie.name && SameText(other.domain, cookie.domain) &&
             SameText(other.path, cookie.path);
    });
    (stored == cookies_.end() ? cookies_.emplace_back() : *stored) = std::move(cookie);
  }
}

void TZorvCookieManager::MergeCookies(const THttpResponse& response) {
  for (const THttpRedirection& step : response.redirections)
    MergeCookies(step.from.Text(), step.headers.Lines());
  MergeCookies(response.redirections.empty() ? response.url : response.redirections.back().to.Text(),
               response.headers.Lines());
}

void TZorvCookieManager::DeleteForUrl(std::string_view url) {
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri) return;
  const std::lock_guard lock(mutex_);
  PurgeExpired();
  std::erase_if(cookies_, [&](const TZorvCookie& cookie) {
    return SameText(cookie.domain, uri->host) && (cookie.path.empty() || cookie.path == RequestPath(*uri));
  });
}

void TZorvCookieManager::DeleteForServer(std::string_view url) {
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri) return;
  std::string root = RequestPath(*uri);
  if (!root.ends_with('/')) root += '/';
  const std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const TZorvCookie& cookie) {
    return SameText(cookie.domain, uri->host) &&
           (root.starts_with(cookie.path) || cookie.path.starts_with(root));
  });
}

void TZorvCookieManager::PurgeExpired() {
  const std::lock_guard lock(mutex_);
  const TDateTime now = NowUtc();
  std::erase_if(cookies_,
                [&](const TZorvCookie& cookie) { return ParseHttpDate(cookie.expires).value_or(now) < now; });
}

void TZorvCookieManager::Clear() {
  const std::lock_guard lock(mutex_);
  cookies_.clear();
}

std::string TZorvCookieManager::ToDoc() const {
  const std::lock_guard lock(mutex_);
  TStrings members;
  for (const TZorvCookie& cookie : cookies_) {
    const TJsonObject fields{{"Value", cookie.value},   {"Expires", cookie.expires},
                             {"Domain", cookie.domain}, {"Path", cookie.path},
                             {"Secure", cookie.secure}, {"HttpOnly", cookie.http_only}};
    members.push_back(Format("%:%", JsonToText(cookie.name), JsonToText(fields)));
  }
  return Format("{%}", StrJoin(members, ","));
}

}  // namespace zorv
