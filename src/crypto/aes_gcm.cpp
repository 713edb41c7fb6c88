#include "crypto/aes_gcm.h"

#include <openssl/evp.h>

#include "base/format.h"
#include "crypto/openssl_io.h"
#include "crypto/random.h"

namespace zorv {
namespace {

using TContext = TOwned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

constexpr size_t kSealVectorSize = 12;

void Check(int result) { CheckOpenSsl(result, "AES-GCM failed"); }

const EVP_CIPHER* CipherFor(const TSecret& key) {
  const size_t size = key.Reveal().size();
  if (size == 16) return EVP_aes_128_gcm();
  if (size == 24) return EVP_aes_192_gcm();
  if (size == 32) return EVP_aes_256_gcm();
  throw EError(Format("An AES key has 16, 24 or 32 bytes, not %", size));
}

// Runs the cipher over the input, into the start of `output`. The tag is left to the caller.
TContext Run(bool encrypt, const TSecret& key, std::string_view iv, std::string_view associated,
             std::string_view input, std::string& output) {
  TContext context(EVP_CIPHER_CTX_new());
  EVP_CIPHER_CTX* cipher = context.get();
  Check(cipher && EVP_CipherInit_ex2(cipher, CipherFor(key), nullptr, nullptr, encrypt, nullptr));
  Check(EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_AEAD_SET_IVLEN, OpenSslSize(iv.size()), nullptr));
  Check(EVP_CipherInit_ex2(cipher, nullptr, UnsignedData(key.Reveal()), UnsignedData(iv), encrypt, nullptr));
  const auto feed = [&](std::string_view bytes, unsigned char* out) {
    int size = 0;
    Check(bytes.empty() ||
          EVP_CipherUpdate(cipher, out, &size, UnsignedData(bytes), OpenSslSize(bytes.size())));
  };
  feed(associated, nullptr);
  feed(input, UnsignedBuffer(output));
  return context;
}

bool Finish(const TContext& context) {
  unsigned char nothing[1];
  int size = 0;
  return EVP_CipherFinal_ex(context.get(), nothing, &size) > 0;
}

}  // namespace

TAesGcm::TAesGcm(TSecret key) : key_(std::move(key)) { CipherFor(key_); }

std::string TAesGcm::Encrypt(std::string_view iv, std::string_view clear, std::string_view associated) const {
  std::string data(clear.size() + kTagSize, '\0');
  const TContext context = Run(true, key_, iv, associated, clear, data);
  Check(Finish(context));
  Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_GET_TAG, kTagSize, data.data() + clear.size()));
  return data;
}

std::optional<std::string> TAesGcm::Decrypt(std::string_view iv, std::string_view data,
                                            std::string_view associated) const {
  if (data.size() < kTagSize) return std::nullopt;
  const auto quiet = DiscardOpenSslErrors();
  std::string clear(data.size() - kTagSize, '\0');
  std::string tag(data.substr(clear.size()));
  const TContext context = Run(false, key_, iv, associated, data.substr(0, clear.size()), clear);
  Check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_AEAD_SET_TAG, kTagSize, tag.data()));
  if (Finish(context)) return clear;
  Wipe(clear);
  return std::nullopt;
}

std::string TAesGcm::Seal(std::string_view clear, std::string_view associated) const {
  const std::string iv = RandomBytes(kSealVectorSize);
  return iv + Encrypt(iv, clear, associated);
}

std::optional<TSecret> TAesGcm::Open(std::string_view sealed, std::string_view associated) const {
  if (sealed.size() < kSealVectorSize) return std::nullopt;
  auto clear = Decrypt(sealed.substr(0, kSealVectorSize), sealed.substr(kSealVectorSize), associated);
  if (!clear) return std::nullopt;
  return TSecret(std::move(*clear));
}

}  // namespace zorv
