#include "net/uri.h"

#include "base/encoding.h"
#include "base/text.h"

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

}  // namespace zorv
