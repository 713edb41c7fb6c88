#include "net/url_names.h"

#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"
#include "common/names.h"
#include "net/uri.h"

namespace zorv {

std::string UrlToCacheDirName(std::string_view url) {
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri) throw EError(Format("invalid URL: %", MaskUrlPassword(url)));
  const std::string port = uri->port == 80 || uri->port == 443 ? "" : Format("-%", uri->port);
  return MakeSafeFileName(MakeValidPackageName(Format("%%-%", uri->host, port, uri->Path())));
}

std::string ServerUrlToKey(std::string_view url) {
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri) return std::string(url);
  return uri->Path().empty() ? uri->host : Format("%_%", uri->host, ReplaceAll(uri->Path(), "/", "_"));
}

std::string GetUrlHost(std::string_view url) { return TUri::Parse(url).value_or(TUri()).host; }

}  // namespace zorv
