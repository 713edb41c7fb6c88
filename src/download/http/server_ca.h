// The certificates that a server presents, and the authorities behind them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/certificate.h"

namespace zorv {

// Nothing is verified. Empty for a bad URL, and for a server that cannot be reached.
TX509CertificatesChain GetPeerCertChainFromServer(std::string_view url);

struct TStrippedBundleOptions {
  std::string proxy;
  std::string cache_folder;  // empty: "cacert-stripped" in the product's temporary folder
  std::string ca_bundle;     // empty: the system's
  std::chrono::seconds max_age{3600};
};

// A file with just those certificates of the bundle that vouch for the server, since OpenSSL is slow to load
// a whole bundle. Every failure gives the system's bundle instead; a bad URL gives the empty path.
std::string GetStrippedDownServerCABundlePath(std::string_view url,
                                              const TStrippedBundleOptions& options = {});

// Without force, the files of the last ten seconds stay. False when a file could not be deleted.
bool ClearStrippedDownCACache(bool force);

// Writes the server's chain to a file that is named after its certificate, and gives the path. With a proxy,
// a bad URL or proxy gives the empty path.
std::string SaveServerCertificate(std::string_view url, const std::string& folder, bool refuse_different,
                                  std::string_view proxy = {});

// The root that the server presents itself, or else the top of its issuers in the bundle.
std::optional<TX509Certificate> GetServerCA(std::string_view url, std::string_view proxy = {},
                                            const std::string& ca_bundle = {});

}  // namespace zorv
