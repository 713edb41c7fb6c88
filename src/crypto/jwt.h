#pragma once

#include <string_view>

#include "base/json.h"

namespace zorv {

enum TJwtResult { jwtValid, jwtNoToken, jwtInvalidAlgorithm, jwtInvalidPayload, jwtInvalidSignature };

struct TJwtPayload {
  TJwtResult result;
  TJsonObject claims;
};

// The claims of a JSON Web Token. Its header, dates and signature are not checked: trust nothing in it.
TJwtPayload ParseJwtUnsafe(std::string_view token);

}  // namespace zorv
