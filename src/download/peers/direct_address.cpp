#include "download/peers/direct_address.h"

#include "base/encoding.h"
#include "base/json_text.h"
#include "download/http/http_context.h"
#include "download/peers/agent.h"

namespace zorv {
namespace {

// The final "_" of a host, when only digits follow it.
size_t PortMarkOf(std::string_view host) {
  const size_t mark = host.rfind('_');
  return mark != host.npos && IsDigits(host.substr(mark + 1)) ? mark : host.npos;
}

std::string EncodeDirectUri(const TUri& remote) {
  std::string host = HostAndPort(remote.host, remote.port);
  const size_t colon = host.rfind(':');
  host[colon] = '_';
  // A host that itself ends like a port keeps even the usual one.
  if (remote.port == (remote.IsHttps() ? 443 : 80) && PortMarkOf(remote.host) == host.npos)
    host.resize(colon);
  return Format("/%/%/%", remote.scheme, host, ReplaceAll(remote.address, " ", "%20"));
}

TSecret OptionsText(const THttpClientOptions& options) {
  const TNetTlsContext& tls = options.tls;
  TJson json;
  json.Set("ignore_certificate_errors", tls.ignore_certificate_errors);
  const auto set = [&](std::string_view name, const std::string& text) {
    if (!text.empty()) json.Set(name, text);
  };
  set("ca_certificates_file", tls.ca_certificates_file);
  set("certificate_file", tls.certificate_file);
  set("private_key_file", tls.private_key_file);
  set("private_password", tls.private_password.Reveal());
  set("authorization", options.authorization.Reveal());
  if (options.proxy) {
    set("proxy", options.proxy->Origin());
    set("proxy_user", options.proxy->user);
    set("proxy_password", options.proxy->password);
  }
  return TSecret(JsonToText(json));
}

THttpClientOptions OptionsFromJson(const TJson& json) {
  THttpClientOptions options{
      .tls = {.ignore_certificate_errors = json["ignore_certificate_errors"].AsBoolean().value_or(false),
              .certificate_file = json["certificate_file"].AsText(),
              .private_key_file = json["private_key_file"].AsText(),
              .private_password = TSecret(json["private_password"].AsText()),
              .ca_certificates_file = json["ca_certificates_file"].AsText()},
      .proxy = TUri::Parse(json["proxy"].AsText()),
      .user_agent = ExeUserAgent(),
      .authorization = TSecret(json["authorization"].AsText())};
  if (options.proxy) {
    options.proxy->user = json["proxy_user"].AsText();
    options.proxy->password = json["proxy_password"].AsText();
  }
  return options;
}

}  // namespace

std::optional<TDirectAddress> HttpDirectUri(const TSecret& secret, const TDirectRequest& request) {
  const std::optional<TUri> remote = TUri::Parse(request.url);
  const std::optional<THashDigest> digest = THashDigest::FromHexText(request.hash);
  if (secret.Empty() || !digest || !remote || !TextInList(remote->scheme, {"http", "https"}))
    return std::nullopt;
  THttpPeerCrypt crypt(secret);
  THttpPeerCacheMessage message =
      crypt.MessageInit(request.permanent ? pcfBearerDirectPermanent : pcfBearerDirect);
  const std::string path = EncodeDirectUri(*remote);
  message.hash = *digest;
  message.opaque = DirectUriDigest(path);
  const TSecret parameters = request.options ? OptionsText(*request.options) : TSecret();
  return TDirectAddress{path, TSecret(crypt.BearerEncode(message, parameters.Reveal()))};
}

std::optional<TDirectAddress> HttpDirectUriReq(const THttpPeerCacheSettings& settings, const TSecret& secret,
                                               const TDirectRequest& request, bool force_tls) {
  std::optional<TDirectAddress> address = HttpDirectUri(secret, request);
  if (!address || settings.options.Has(pcoNoServer)) return std::nullopt;
  const char* scheme = force_tls || settings.options.Has(pcoSelfSignedHttps) ? "https" : "http";
  try {
    address->url = Format("%://%:%%", scheme, GuessInterface(settings).Ip(), settings.port, address->url);
  } catch (const EHttpPeerCache&) {
    return std::nullopt;
  }
  return address;
}

std::optional<TDirectAddress> GetDirectPeerCacheArgs(const TMGetProcess* process,
                                                     const TDirectRequest& request) {
  if (!process) return std::nullopt;
  const TPeerCacheSetup setup = process->Setup();
  return HttpDirectUriReq(setup.settings, setup.PlainSecret(), request, setup.server_tls.enabled);
}

std::optional<TUri> DecodeDirectUri(std::string_view path) {
  if (!IsDirectUri(path)) return std::nullopt;
  const auto [scheme, rest] = SplitOnce(path.substr(1), "/");
  const auto [marked_host, address] = SplitOnce(rest, "/");
  std::string host(marked_host);
  if (const size_t mark = PortMarkOf(host); mark != host.npos) host[mark] = ':';
  return TUri::Parse(Format("%://%/%", scheme, host, address));
}

uint64_t DirectUriDigest(std::string_view path) {
  const uint32_t low = Crc32c(0, path);
  return uint64_t{Crc32c(low, path) & 0x7FFFFFFF} << 32 | low;
}

std::optional<THttpClientOptions> DirectOptionsOf(const THttpPeerCrypt& crypt, std::string_view bearer) {
  const std::optional<TSecret> text = crypt.BearerParameters(bearer);
  if (!text) return std::nullopt;
  const std::optional<TJson> json = text->Empty() ? TJson() : TryParseJson(text->Reveal());
  if (!json) return std::nullopt;
  return OptionsFromJson(*json);
}

}  // namespace zorv
