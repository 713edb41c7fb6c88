// The addresses under which a program asks its own machine's peer cache to fetch a remote URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "download/download_process.h"
#include "download/peers/peer_crypt.h"

namespace zorv {

struct TDirectRequest {
  std::string url;
  std::string hash;  // hexadecimal
  // For the remote server. The proxy, the authorization and the TLS files and flags reach the peer cache.
  std::optional<THttpClientOptions> options;
  bool permanent = false;
};

struct TDirectAddress {
  std::string HeaderLine() const { return "Authorization: Bearer " + bearer.Reveal(); }

  std::string url;
  TSecret bearer;
};

// Gives a path as the URL. Nothing without a secret, a digest or a URL that parses.
std::optional<TDirectAddress> HttpDirectUri(const TSecret& secret, const TDirectRequest& request);
// The same with the whole URL. Nothing also for a peer cache without a server or an interface.
std::optional<TDirectAddress> HttpDirectUriReq(const THttpPeerCacheSettings& settings, const TSecret& secret,
                                               const TDirectRequest& request, bool force_tls = false);
std::optional<TDirectAddress> GetDirectPeerCacheArgs(const TMGetProcess* process,
                                                     const TDirectRequest& request);

inline bool IsDirectUri(std::string_view path) { return path.starts_with("/htt"); }
// What logs and peers see of a request's path: not its query, which may hold a token. The request of a peer
// is itself a query, "/?...".
inline std::string_view ShownUrl(std::string_view path) { return path.substr(0, path.find('?', 2)); }
std::optional<TUri> DecodeDirectUri(std::string_view path);
// What a bearer for that path holds as `opaque`.
uint64_t DirectUriDigest(std::string_view path);
// Nothing when the bearer's options were changed, or belong to another.
std::optional<THttpClientOptions> DirectOptionsOf(const THttpPeerCrypt& crypt, std::string_view bearer);

}  // namespace zorv
