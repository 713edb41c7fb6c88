#include "download/http/server_ca.h"

#include "common/log.h"
#include "common/names.h"
#include "common/temp_files.h"
#include "crypto/ca_bundle.h"
#include "crypto/pem.h"
#include "crypto/trust_store.h"
#include "net/http_client.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

TX509CertificatesChain FetchChain(std::string_view url, std::string_view proxy) {
  std::optional<TUri> server = TUri::Parse(url);
  const std::optional<TUri> proxy_uri = TUri::Parse(proxy);
  if (!server || (!proxy.empty() && !proxy_uri)) return {};
  server->scheme = "https";
  THttpClientSocket client(*server,
                           {.tls = {.ignore_certificate_errors = true}, .proxy = proxy_uri, .timeout = 10s});
  client.Open();
  return client.PeerChain();
}

// The bundle's issuer of the first certificate that has one there, and that issuer's own issuers.
TX509CertificatesChain IssuersInBundle(const TX509CertificatesChain& chain, const std::string& ca_bundle) {
  if (chain.empty()) return {};
  TX509Store store;
  store.AddPemFromFile(ca_bundle.empty() ? GetSystemCABundlePath() : ca_bundle, TTrust::None);
  for (const TX509Certificate& certificate : chain) {
    const TX509Certificate* issuer = store.FindBySubjectKeyId(certificate.AuthorityKeyId());
    if (issuer && certificate.IsValidNow())
      return store.GetCertificatesChainFromFingerprint(issuer->Fingerprint());
  }
  return {};
}

// Without a temporary folder it raises: a relative path would put trusted files into the current one.
std::string DefaultCacheFolder() {
  const std::string temporary = GetZorvTempDir();
  if (temporary.empty()) throw EZorvException("There is no temporary folder");
  return JoinPath({temporary, "cacert-stripped"});
}

std::string SaveChainToCertFile(const TX509CertificatesChain& chain, const std::string& folder,
                                bool refuse_different) {
  if (chain.empty()) return "";
  const std::string path =
      JoinPath({folder, MakeSafeFileName(ReplaceAll(chain[0].SubjectCN(), "*.", "")) + ".crt"});
  if (!folder.empty()) EnsureFolder(folder);
  if (refuse_different && FileExists(path) && TX509Certificate::TryRead(FileToString(path)) != chain[0]) {
    throw EZorvException(Format("The certificate file % already exists", path));
  }
  StringToFile(path, ChainToPem(chain));
  return path;
}

}  // namespace

TX509CertificatesChain GetPeerCertChainFromServer(std::string_view url) {
  const TLogScope scope(DefaultLog(), "GetPeerCertChainFromServer %", MaskUrlPassword(url));
  try {
    return FetchChain(url, "");
  } catch (const ETlsError& error) {
    throw ETlsError(Format("\"GetPeerCertChainFromServer connect: %", error.what()));
  } catch (const ESocketError&) {
    return {};
  }
}

std::string GetStrippedDownServerCABundlePath(std::string_view url, const TStrippedBundleOptions& options) {
  const std::optional<TUri> server = TUri::Parse(url);
  if (!server) return "";
  try {
    const std::string folder = options.cache_folder.empty() ? DefaultCacheFolder() : options.cache_folder;
    std::string path = JoinPath({folder, MakeSafeFileName(ToLower(server->host) + "-issuer.crt")});
    const std::optional<TFileStatus> cached = FileStatus(path);
    if (cached && cached->modified >= NowUtc() - options.max_age) return path;

    const TX509CertificatesChain issuers = IssuersInBundle(FetchChain(url, options.proxy), options.ca_bundle);
    if (!issuers.empty()) {
      EnsureFolder(folder);
      StringToFile(path, ChainToPem(issuers));
      return path;
    }
  } catch (const std::exception& error) {
    DefaultLog().Log(sllError, "GetStrippedDownServerCABundlePathProxy: %", error.what());
  }
  return GetSystemCABundlePath();
}

bool ClearStrippedDownCACache(bool force) {
  const std::string folder = DefaultCacheFolder();
  if (!FolderExists(folder)) return true;
  bool cleared = true;
  for (const auto& [name, status] : ListFolder(folder)) {
    if (status.kind == TFileKind::Folder || (!force && status.modified >= NowUtc() - 10s)) continue;
    cleared &= RemoveFile(JoinPath({folder, name}));
  }
  return cleared;
}

std::string SaveServerCertificate(std::string_view url, const std::string& folder, bool refuse_different,
                                  std::string_view proxy) {
  const TX509CertificatesChain chain =
      proxy.empty() ? GetPeerCertChainFromServer(url) : FetchChain(url, proxy);
  if (chain.empty() && proxy.empty())
    throw EError("No certificate returned from  GetPeerCertChainFromServer");
  return SaveChainToCertFile(chain, folder, refuse_different);
}

std::optional<TX509Certificate> GetServerCA(std::string_view url, std::string_view proxy,
                                            const std::string& ca_bundle) {
  const TX509CertificatesChain chain = FetchChain(url, proxy);
  if (!chain.empty() && chain.back().IsCA() && chain.back().IsSelfSigned()) return chain.back();
  const TX509CertificatesChain issuers = IssuersInBundle(chain, ca_bundle);
  return issuers.empty() ? std::nullopt : std::optional(issuers.back());
}

}  // namespace zorv
