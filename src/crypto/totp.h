// Time-based one-time passwords (RFC 6238): HMAC-SHA1, six digits, steps of 30 seconds. Secrets are Base32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv {

inline constexpr int kTotpStepSeconds = 30;
inline constexpr int64_t kCurrentTotpStep = -1;
inline constexpr int kMaxTotpWindow = 1000;

// Raises for a secret that is empty or not Base32, since anyone could compute its codes.
int TotpCalculate(std::string_view secret, int64_t step = kCurrentTotpStep);

// Whether the code is that of a step no further than `window` from this one. Never for a bad secret.
bool TotpValidate(std::string_view secret, int code, int window, int64_t step = kCurrentTotpStep);

// Of 20 bytes when the count is below 1.
std::string TotpGenerateSecret(int byte_count);

// What an authenticator reads from a QR code.
std::string TotpBuildRegisterUrl(std::string_view issuer, std::string_view account, std::string_view secret);

}  // namespace zorv
