#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// The parts of a URL that names a server.
struct TUri {
  // Nothing for a URL without a host, with a bad port or with control characters. No scheme means "http".
  static std::optional<TUri> Parse(std::string_view url);

  bool IsHttps() const { return scheme == "https"; }
  // The address without its query.
  std::string_view Path() const;
  // The host, with its port unless that is the scheme's usual one.
  std::string Authority() const;
  // "scheme://authority", in lower case: equal for two URLs of the same server.
  std::string Origin() const;
  // The URL without its user and password.
  std::string Text() const { return Origin() + "/" + address; }
  // Where a link on this URL's page leads.
  std::optional<TUri> Resolve(std::string_view reference) const;

  std::string scheme;  // in lower case
  std::string user;    // percent-decoded, like the password
  std::string password;
  std::string host;  // an IPv6 address has no brackets
  uint16_t port = 0;
  bool has_explicit_port = false;  // otherwise it is 443 for https and 80 for the rest
  std::string address;             // path and query as written, without the leading "/" and the fragment
};

// "host:port", with brackets around an IPv6 address.
std::string HostAndPort(std::string_view host, uint16_t port);

// The URL as logs and messages may show it, whether or not it parses.
std::string MaskUrlPassword(std::string_view url);

bool IsFileUrl(std::string_view url);
// The local path, or on Windows the share, that a "file:" URL names. Empty when it names none.
std::string FileUrlToPath(std::string_view url);

}  // namespace zorv
