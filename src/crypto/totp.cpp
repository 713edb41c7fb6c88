#include "crypto/totp.h"

#include "base/bytes.h"
#include "base/date_time.h"
#include "base/encoding.h"
#include "base/format.h"
#include "base/secret.h"
#include "crypto/digest.h"
#include "crypto/random.h"

namespace zorv {
namespace {

constexpr int kDigits = 6;
constexpr uint32_t kCodeCount = 1'000'000;
constexpr int kDefaultSecretSize = 20;

TSecret KeyOf(std::string_view secret) { return TSecret(FromBase32(secret).value_or("")); }

int64_t CurrentStep() { return NowUtc().UnixSeconds() / kTotpStepSeconds; }

int CodeAt(const TSecret& key, int64_t step) {
  std::string counter;
  AppendBigEndian(counter, step);
  const std::string mac = Hmac(THashKind::Sha1, key.Reveal(), counter);
  const auto value = TByteReader(mac).Seek(mac.back() & 0x0F).ReadBigEndian<uint32_t>();
  return static_cast<int>((value & 0x7FFFFFFF) % kCodeCount);
}

}  // namespace

int TotpCalculate(std::string_view secret, int64_t step) {
  const TSecret key = KeyOf(secret);
  if (key.Empty()) throw EError("The TOTP secret is empty or not Base32");
  return CodeAt(key, step == kCurrentTotpStep ? CurrentStep() : step);
}

bool TotpValidate(std::string_view secret, int code, int window, int64_t step) {
  const TSecret key = KeyOf(secret);
  if (key.Empty()) return false;
  if (step < 0) step = CurrentStep();
  // Every step is computed, so that the time taken does not tell which one matched.
  bool matched = false;
  for (int64_t other = step - window; other <= step + window; ++other) matched |= CodeAt(key, other) == code;
  return matched;
}

std::string TotpGenerateSecret(int byte_count) {
  const TSecret key(RandomBytes(static_cast<size_t>(byte_count < 1 ? kDefaultSecretSize : byte_count)));
  return ToBase32(key.Reveal());
}

std::string TotpBuildRegisterUrl(std::string_view issuer, std::string_view account, std::string_view secret) {
  return Format("otpauth://totp/%:%?secret=%&issuer=%&digits=%&period=%", UrlEncode(issuer),
                UrlEncode(account), secret, UrlEncode(issuer), kDigits, kTotpStepSeconds);
}

}  // namespace zorv
