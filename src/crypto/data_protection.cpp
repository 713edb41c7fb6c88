#include "crypto/data_protection.h"

#include "crypto/aes_gcm.h"
#include "crypto/random.h"

namespace zorv {
namespace {

const TAesGcm& ProcessCipher() {
  static const TAesGcm cipher(TSecret(RandomBytes(32)));
  return cipher;
}

}  // namespace

TProtectedSecret::TProtectedSecret(const TSecret& secret)
    : sealed_(secret.Empty() ? "" : ProcessCipher().Seal(secret.Reveal())) {}

TSecret TProtectedSecret::Reveal() const {
  return Empty() ? TSecret() : ProcessCipher().Open(sealed_).value();
}

}  // namespace zorv
