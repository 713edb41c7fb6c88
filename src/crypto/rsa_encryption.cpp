#include "crypto/rsa_encryption.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "crypto/aes.h"
#include "crypto/openssl_io.h"
#include "crypto/random.h"

namespace zorv {
namespace {

constexpr size_t kSessionKeySize = 16;
constexpr size_t kHybridHeaderSize = sizeof(uint16_t) + sizeof(uint32_t) + kAesBlockSize;

// Both directions of OAEP take the same steps.
std::optional<std::string> RunOaep(EVP_PKEY* key, std::string_view input,
                                   decltype(EVP_PKEY_encrypt_init) start, decltype(EVP_PKEY_encrypt) run) {
  const TOwned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr);
  if (!context || start(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_OAEP_PADDING) <= 0) {
    return std::nullopt;
  }
  auto size = static_cast<size_t>(EVP_PKEY_get_size(key));
  std::string output(size, '\0');
  if (run(context.get(), UnsignedBuffer(output), &size, UnsignedData(input), input.size()) <= 0) {
    return std::nullopt;
  }
  output.resize(size);
  return output;
}

// Counter mode is its own inverse.
std::string RunCtr(const TSecret& key, std::string_view iv, std::string_view input) {
  constexpr std::string_view kName = "aes-128-ctr";
  const TOwned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context(CheckOpenSsl(EVP_CIPHER_CTX_new(), kName));
  std::string output(input.size(), '\0');
  int size = 0;
  CheckOpenSsl(EVP_EncryptInit_ex2(context.get(), EVP_aes_128_ctr(), UnsignedData(key.Reveal()),
                                   UnsignedData(iv), nullptr) > 0 &&
                   EVP_EncryptUpdate(context.get(), UnsignedBuffer(output), &size, UnsignedData(input),
                                     OpenSslSize(input.size())) > 0,
               kName);
  return output;
}

}  // namespace

std::string OaepEncrypt(EVP_PKEY* key, std::string_view clear) {
  std::optional<std::string> data = RunOaep(key, clear, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt);
  if (!data) throw EOpenSslError("RSA encryption failed");
  return std::move(*data);
}

std::optional<std::string> OaepDecrypt(EVP_PKEY* key, std::string_view data) {
  const auto quiet = DiscardOpenSslErrors();
  return RunOaep(key, data, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt);
}

std::string HybridEncrypt(EVP_PKEY* key, std::string_view clear) {
  const TSecret session_key(RandomBytes(kSessionKeySize));
  const std::string iv = RandomBytes(kAesBlockSize);
  const std::string wrapped_key = OaepEncrypt(key, session_key.Reveal());
  std::string data;
  AppendLittleEndian(data, static_cast<uint16_t>(wrapped_key.size()));
  AppendLittleEndian(data, static_cast<uint32_t>(OpenSslSize(clear.size())));
  data += iv + wrapped_key;
  data += RunCtr(session_key, iv, clear);
  return data;
}

std::optional<std::string> HybridDecrypt(EVP_PKEY* key, std::string_view data) {
  if (data.size() < kHybridHeaderSize) return std::nullopt;
  TByteReader reader(data);
  const auto wrapped_size = reader.ReadLittleEndian<uint16_t>();
  const auto clear_size = reader.ReadLittleEndian<uint32_t>();
  const std::string_view iv = reader.Read(kAesBlockSize);
  if (reader.Remaining() != uint64_t{wrapped_size} + clear_size) return std::nullopt;
  const TSecret session_key(OaepDecrypt(key, reader.Read(wrapped_size)).value_or(""));
  if (session_key.Reveal().size() != kSessionKeySize) return std::nullopt;
  return RunCtr(session_key, iv, reader.Rest());
}

}  // namespace zorv
