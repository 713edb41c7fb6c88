#include "clients/local/token_exchange.h"

#include "base/format.h"
#include "base/text.h"
#include "crypto/aes.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr int64_t kMaxTokenFileSize = 1 << 20;

}  // namespace

TSecret DecryptServiceToken(std::string_view encrypted, const TSecret& secret) {
  TSecret token(TAesCbc(DeriveAesKey(secret.Reveal())).DecryptPkcs7(encrypted));
  // One foreign file in 256 has a valid padding by chance.
  if (token.Empty() || !std::ranges::all_of(token.Reveal(), [](char c) { return c >= ' ' && c <= '~'; })) {
    throw EError("The token of the service is not a printable text");
  }
  return token;
}

TSecret TakeServiceTokenFile(const std::string& path, const TSecret& secret) {
  const TFileStatus status = FileStatus(path, TLinks::Keep).value_or(TFileStatus());
  if (status.kind != TFileKind::File || status.size > kMaxTokenFileSize) {
    throw EError(Format("% is not a token file", path));
  }
  TSecret token = DecryptServiceToken(FileToString(path), secret);
  RemoveFile(path);
  return token;
}

}  // namespace zorv
