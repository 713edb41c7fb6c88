#include "download/http/http_context.h"

#include "base/owners.h"
#include "common/log.h"
#include "crypto/executable/properties.h"
#include "crypto/verify_cert.h"
#include "download/http/server_ca.h"
#include "platform/account.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

// A process-wide handler, which one thread may replace while another calls it.
template <class Handler>
class TDefaultHandler {
 public:
  void Set(Handler handler) {
    const std::lock_guard lock(mutex_);
    std::swap(handler_, handler);
  }
  Handler Unless(const Handler& own) {
    const std::lock_guard lock(mutex_);
    return own ? own : handler_;
  }

 private:
  std::mutex mutex_;
  Handler handler_;
};

template <class Handler>
TDefaultHandler<Handler>& Default() {
  static TImmortal<TDefaultHandler<Handler>> handler;
  return *handler;
}

}  // namespace

void SetDefaultOnPrivateKeyPassword(TOnNetTlsGetPassword handler) {
  Default<TOnNetTlsGetPassword>().Set(std::move(handler));
}

void SetDefaultOnBadPrivateKeyPassword(TOnBadPrivateKeyPassword handler) {
  Default<TOnBadPrivateKeyPassword>().Set(std::move(handler));
}

TOnNetTlsGetPassword DefaultOnPrivateKeyPassword() { return Default<TOnNetTlsGetPassword>().Unless({}); }

TOnBadPrivateKeyPassword DefaultOnBadPrivateKeyPassword() {
  return Default<TOnBadPrivateKeyPassword>().Unless({});
}

std::optional<TNetTlsContext> InitHttpTlsContext(std::string_view url, const THttpSettings& settings,
                                                 TOnNetTlsPeerValidate on_peer_validate) {
  const std::string& bundle = settings.server_ca_bundle;
  std::optional<TNetTlsContext> context;
  const TLogScope scope(DefaultLog(),
                        "InitHttpTlsContext(TLSContext %, Url %, ServerCABundle %, ClientCertificatePath %, "
                        "ClientPrivateKeyPath %, OnGetPrivateKeyPassword %, OnPeerCertValidate %)",
                        AddressText(&context), MaskUrlPassword(url), bundle, settings.client_certificate_path,
                        settings.client_private_key_path,
                        CallbackAddressText(settings.on_private_key_password),
                        CallbackAddressText(on_peer_validate));
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri || !uri->IsHttps()) return context;

  TNetTlsContext& tls = context.emplace(TNetTlsContext{
      .ignore_certificate_errors = IsFalseText(bundle),
      .private_password = settings.private_key_password,
      .host_names_csv = uri->host,
      .on_private_password = Default<TOnNetTlsGetPassword>().Unless(settings.on_private_key_password)});
  if (!tls.ignore_certificate_errors) {
    tls.ca_certificates_file =
        IsTrueText(bundle) ? GetStrippedDownServerCABundlePath(url, {.proxy = settings.proxy}) : bundle;
    tls.on_peer_validate = std::move(on_peer_validate);
  }
  if (!settings.client_certificate_path.empty() && !settings.client_private_key_path.empty()) {
    tls.certificate_file = settings.client_certificate_path;
    tls.private_key_file = settings.client_private_key_path;
  }
  return context;
}

THttpClientOptions HttpClientOptionsFor(const TUri& server, const THttpSettings& settings) {
  const THttpSettings trust{.proxy = settings.proxy, .server_ca_bundle = settings.server_ca_bundle};
  THttpClientOptions options{
      .tls = InitHttpTlsContext(server.Text(), settings).value_or(TNetTlsContext()),
      .tls_for_redirection =
          [trust](const TUri& target) { return InitHttpTlsContext(target.Text(), trust).value(); },
      .proxy = ParseProxyUri(settings.proxy),
      .redirect_max = 4,
      .user_agent = settings.user_agent.empty() ? ExeUserAgent() : settings.user_agent,
      .authorization = BasicAuthorization(server.user, server.password),
      .on_authorize = settings.on_authorization,
      .on_bad_key_password =
          Default<TOnBadPrivateKeyPassword>().Unless(settings.on_bad_private_key_password)};
  options.on_log = [](std::string_view line) { DefaultLog().Log(sllDebug, "%", line); };
  if (settings.timeout.count() > 0) options.timeout = settings.timeout;
  return options;
}

THttpHeaders SessionCookies(const THttpSettings& settings, std::string_view url) {
  return settings.session ? settings.session->GetCookieManager().GetCookieHeader(url) : THttpHeaders();
}

void AddAcceptLanguage(THttpHeaders& headers) {
  if (const std::string language = UserLanguage(); !language.empty())
    headers.Add("Accept-Language", language);
}

TUri ParseUrl(std::string_view url) {
  std::optional<TUri> uri = TUri::Parse(url);
  if (!uri) throw EError(MaskUrlPassword(url) + " is not a valid URL");
  return std::move(*uri);
}

std::string UrlWithTrailingSlash(std::string_view url) {
  return Format(url.ends_with('/') ? "%" : "%/", url);
}

std::string ExeUserAgent() {
  static TImmortal<std::string> text([] {
    const std::string program = HostExecutablePath();
    const std::string version = GetPeFileProperties(program)["FileVersionNum"].AsText();
    return Format("%/%%", WithoutExtension(FileName(program)), version.empty() ? "0" : version,
                  kPathSeparator == '/' ? 'L' : 'W');
  }());
  return *text;
}

}  // namespace zorv
