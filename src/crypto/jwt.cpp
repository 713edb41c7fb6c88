#include "crypto/jwt.h"

#include "base/encoding.h"
#include "base/json_text.h"

namespace zorv {

TJwtPayload ParseJwtUnsafe(std::string_view token) {
  const std::vector<std::string_view> parts = Split(token, ".");
  if (parts.empty()) return {jwtNoToken};
  if (parts.size() == 1) return {jwtInvalidAlgorithm};
  if (parts.size() == 2) return {jwtInvalidSignature};
  const std::optional<TJson> claims = TryParseJson(FromBase64Url(parts[1]).value_or(""));
  if (!claims || !claims->IsObject()) return {jwtInvalidPayload};
  return {jwtValid, claims->Members()};
}

}  // namespace zorv
