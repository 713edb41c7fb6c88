#include "net/uri.h"

#include "base/encoding.h"
#include "base/format.h"
#include "base/text.h"
#include "platform/paths.h"

namespace zorv {
namespace {

bool IsScheme(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return IsLetterOrDigit(c) || c == '+' || c == '-' || c == '.';
  });
}

bool ReadHostAndPort(std::string_view text, TUri& uri) {
  const bool bracketed = text.starts_with('[');
  if (bracketed && !Contains(text, "]")) return false;
  auto [host, port] = bracketed ? SplitOnce(text.substr(1), "]") : SplitOnce(text, ":");
  if (bracketed && port.starts_with(':')) port.remove_prefix(1);

  uri.host = host;
  uri.has_explicit_port = !port.empty();
  if (port.empty()) port = uri.IsHttps() ? "443" : "80";
  const std::optional<uint16_t> number = IsDigits(port) ? ParseInteger<uint16_t>(port) : std::nullopt;
  uri.port = number.value_or(0);
  return number && !host.empty() && host.find_first_of(" \\") == host.npos;
}

std::string Bracketed(std::string_view host) {
  return Contains(host, ":") ? Format("[%]", host) : std::string(host);
}

std::string WithoutDotSegments(std::string_view address) {
  const std::string_view path = SplitOnce(address, "?").first;
  const std::vector<std::string_view> segments = Split(path, "/");
  TStrings kept;
  for (const std::string_view& segment : segments) {
    if (segment == ".." && !kept.empty()) kept.pop_back();
    if (segment != "." && segment != "..") {
      kept.emplace_back(segment);
    } else if (&segment == &segments.back()) {
      kept.emplace_back();
    }
  }
  return StrJoin(kept, "/").append(address.substr(path.size()));
}

}  // namespace

std::optional<TUri> TUri::Parse(std::string_view url) {
  url = SplitOnce(Trim(url), "#").first;
  if (std::ranges::any_of(url, [](char c) { return IsBlankOrControl(c) && c != ' '; })) return std::nullopt;

  TUri uri{.scheme = "http"};
  if (const auto [scheme, rest] = SplitOnce(url, "://"); scheme != url && IsScheme(scheme)) {
    uri.scheme = ToLower(scheme);
    url = rest;
  }
  std::string_view authority = url.substr(0, url.find_first_of("/?"));
  url.remove_prefix(authority.size());
  uri.address = url.substr(url.starts_with('/') ? 1 : 0);

  if (const size_t at = authority.rfind('@'); at != authority.npos) {
    const auto [user, password] = SplitOnce(authority.substr(0, at), ":");
    uri.user = UrlDecode(user);
    uri.password = UrlDecode(password);
    authority.remove_prefix(at + 1);
  }
  if (!ReadHostAndPort(authority, uri)) return std::nullopt;
  return uri;
}

std::string_view TUri::Path() const { return SplitOnce(address, "?").first; }

std::string TUri::Authority() const {
  return port == (IsHttps() ? 443 : 80) ? Bracketed(host) : HostAndPort(host, port);
}

std::string TUri::Origin() const { return scheme + "://" + ToLower(Authority()); }

std::optional<TUri> TUri::Resolve(std::string_view reference) const {
  const std::string_view before_colon = SplitOnce(reference, ":").first;
  if (before_colon != reference && IsScheme(before_colon)) {
    return reference.substr(before_colon.size()).starts_with("://") ? Parse(reference) : std::nullopt;
  }
  if (reference.starts_with("//")) return Parse(Format("%:%", scheme, reference));
  if (reference.starts_with('/')) return Parse(Origin().append(reference));
  const std::string_view base = reference.starts_with('?') ? Path() : Path().substr(0, Path().rfind('/') + 1);
  return Parse(Format("%/%", Origin(), WithoutDotSegments(std::string(base).append(reference))));
}

std::string HostAndPort(std::string_view host, uint16_t port) { return Format("%:%", Bracketed(host), port); }

std::string MaskUrlPassword(std::string_view url) {
  const size_t scheme_end = url.find("://");
  const size_t start = scheme_end < url.find_first_of("/?") ? scheme_end + 3 : 0;
  // What keeps a URL from parsing may be a "/" in its password.
  const size_t end = TUri::Parse(url) ? url.find_first_of("/?", start) : url.npos;
  const std::string_view authority = url.substr(start, end - start);
  const size_t at = authority.rfind('@');
  const size_t colon = authority.find(':');
  if (at == authority.npos || colon > at) return std::string(url);
  return Format("%***%", url.substr(0, start + colon + 1), url.substr(start + at));
}

bool IsFileUrl(std::string_view url) { return StartsWithIgnoreCase(url, "file:"); }

std::string FileUrlToPath(std::string_view url) {
  if (!IsFileUrl(url)) return "";
  std::string path = ReplaceAll(UrlDecode(url.substr(5)), "\\", "/");
  if (StartsWithIgnoreCase(path, "//localhost/")) path.erase(2, 9);
  const size_t slashes = std::min(path.find_first_not_of('/'), path.size());
  const bool has_drive = path.size() > slashes + 1 && IsLetter(path[slashes]) && path[slashes + 1] == ':';
  const bool is_share = !has_drive && (slashes == 2 || slashes > 3);
  const bool on_windows = kPathSeparator != '/';
  if (UpToZero(path) != path || (is_share && slashes == 2 && !on_windows)) return "";
  const size_t kept_slashes = on_windows && has_drive ? 0 : on_windows && is_share ? 2 : 1;
  return WithNativeSeparators(path.substr(slashes - std::min(slashes, kept_slashes)));
}

}  // namespace zorv
