#include "common/settings.h"
#include "crypto/ca_bundle.h"
#include "crypto/verify_cert.h"
#include "download/peers/direct_address.h"
#include "download/shared_process.h"
#include "module/functions.h"

namespace zorv::py {
namespace {

std::shared_ptr<TMGetProcess> InitializedProcess() {
  std::shared_ptr<TMGetProcess> process = DownloadProcess();
  if (!process) throw EError("Peercache not initialized");
  return process;
}

void ReadVerification(PyObject* ca_certificate_file, TNetTlsContext& tls) {
  if (!ca_certificate_file) return;
  tls.ignore_certificate_errors = ca_certificate_file == Py_False;
  if (!PyUnicode_Check(ca_certificate_file)) return;
  const std::string text = CStringFromPy(ca_certificate_file);
  tls.ignore_certificate_errors = IsFalseText(text);
  if (!IsFalseText(text)) tls.ca_certificates_file = IsTrueText(text) ? GetSystemCABundlePath() : text;
}

}  // namespace

PyRef LocalpeercacheArgs(const TArguments& call) {
  TDirectRequest request;
  THttpClientOptions& options = request.options.emplace();
  options.tls.ignore_certificate_errors = true;
  PyObject* ca_certificate_file = nullptr;
  std::string proxy;
  TSecret token;
  call.Parse("ss|Ozzpzz:localpeercache_args",
             {"url", "hash", "ca_certificate_file", "certificate_file", "private_key_file",
              "ignore_certificate_errors", "http_proxy", "bearer_token"},
             request.url, request.hash, ca_certificate_file, options.tls.certificate_file,
             options.tls.private_key_file, options.tls.ignore_certificate_errors, proxy, token);
  ReadVerification(ca_certificate_file, options.tls);
  options.proxy = TUri::Parse(proxy);
  options.authorization = BearerAuthorization(token.Reveal());
  const std::optional<TDirectAddress> direct = GetDirectPeerCacheArgs(DownloadProcess().get(), request);
  if (!direct) return None();
  return MakeDict({{"direct_uri", direct->url}, {"direct_bearer", direct->HeaderLine()}});
}

PyRef PeercacheInit(const TArguments& call) {
  std::string host_uuid, file_name;
  std::optional<std::string> secret, interface_name;
  call.Parse("ss|ss:peercache_init", {"host_uuid", "inifilename", "secret", "interface_name"}, host_uuid,
             file_name, secret, interface_name);
  TZorvSettings settings;
  settings.LoadFromIniFile(file_name);
  if (secret) settings.peercache_secret = TSecret(std::move(*secret));
  if (interface_name) settings.peercache_settings.interface_name = *interface_name;
  PeerCacheInit(host_uuid, {.settings = settings.peercache_settings, .secret = settings.peercache_secret});
  return BooleanToPy(true);
}

PyRef PeercacheStatus(const TArguments&) {
  const std::shared_ptr<TMGetProcess> process = DownloadProcess();
  if (!process) return None();
  const TRunningPeerCache peer_cache = process->PeerCache();
  return MakeDict({{"running", peer_cache.source != nullptr},
                   {"settings", process->Setup().settings.AsJson()},
                   {"interface", peer_cache.ip_port}});
}

PyRef PeercacheStart(const TArguments&) {
  const auto lock = LockDownloadProcess();
  return BooleanToPy(InitializedProcess()->StartPeerCache().source != nullptr);
}

PyRef PeercacheSetSecret(const TArguments& call) {
  TSecret secret;
  call.Parse("s:peercache_set_secret", {"secret"}, secret);
  if (secret.Empty()) throw EError("secret can not be empty");
  if (secret.Reveal().size() % 2 != 0 || !IsHexDigits(secret.Reveal()))
    throw EValueError("secret is not hexadecimal");
  const auto lock = LockDownloadProcess();
  const std::shared_ptr<TMGetProcess> process = InitializedProcess();
  process->SetPeerSecretHexa(std::move(secret));
  if (!process->PeerCache().source) return None();
  const TPeerCacheSetup setup = process->Setup();
  return BooleanToPy(PeerCacheStart(setup.settings.uuid, setup));
}

PyRef PeercacheFree(const TArguments&) { return BooleanToPy(PeerCacheFree()); }

PyRef InterfacesCacheFlush(const TArguments&) {
  FlushNetAddressCaches();
  return None();
}

}  // namespace zorv::py
