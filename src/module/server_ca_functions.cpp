#include "download/http/server_ca.h"
#include "module/functions.h"

namespace zorv::py {

PyRef GetStrippedDownServerCaBundlePath(const TArguments& call) {
  std::string url;
  TStrippedBundleOptions options;
  int max_age = 3600;
  call.Parse("s|ziz:get_stripped_down_server_ca_bundle_path",
             {"url", "http_proxy", "max_age_secs", "ca_bundle_path"}, url, options.proxy, max_age,
             options.ca_bundle);
  options.max_age = std::chrono::seconds(max_age);
  return StringToPy(GetStrippedDownServerCABundlePath(url, options));
}

PyRef GetPeerCertChainFromServer(const TArguments& call) {
  std::string url, folder, proxy;
  bool fail_if_exists = false;
  call.Parse("ss|zp:get_peer_cert_chain_from_server",
             {"url", "server_ssl_dir", "http_proxy", "fail_if_exists"}, url, folder, proxy, fail_if_exists);
  return StringToPy(SaveServerCertificate(url, folder, fail_if_exists, proxy));
}

PyRef ClearStrippedDownCaCache(const TArguments& call) {
  bool force = false;
  call.Parse("|p:clear_stripped_down_ca_cache", {"force"}, force);
  return BooleanToPy(ClearStrippedDownCACache(force));
}

PyRef GetServerCa(const TArguments& call) {
  std::string url, proxy;
  call.Parse("s|z:get_server_ca", {"url", "http_proxy"}, url, proxy);
  const std::optional<TX509Certificate> authority = GetServerCA(url, proxy);
  return authority ? StringToPy(authority->ToPem()) : None();
}

}  // namespace zorv::py
