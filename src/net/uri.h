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

  std::string scheme;  // in lower case
  std::string user;    // percent-decoded, like the password
  std::string password;
  std::string host;  // an IPv6 address has no brackets
  uint16_t port = 0;
  bool has_explicit_port = false;  // otherwise it is 443 for https and 80 for the rest
  std::string address;             // path and query as written, without the leading "/" and the fragment
};

}  // namespace zorv
