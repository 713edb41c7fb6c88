#include "crypto/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>

#include "base/bytes.h"
#include "base/encoding.h"
#include "common/slot_ring.h"
#include "crypto/openssl.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr std::string_view kFailure = "Unable to compute a digest";

// Looking an algorithm up costs more than hashing a short text, so each is fetched once and for good.
const EVP_MD* Algorithm(THashKind kind) {
  static const EVP_MD* const algorithms[] = {
      EVP_MD_fetch(nullptr, "MD5", nullptr),      EVP_MD_fetch(nullptr, "SHA1", nullptr),
      EVP_MD_fetch(nullptr, "SHA256", nullptr),   EVP_MD_fetch(nullptr, "SHA384", nullptr),
      EVP_MD_fetch(nullptr, "SHA512", nullptr),   EVP_MD_fetch(nullptr, "SHA3-256", nullptr),
      EVP_MD_fetch(nullptr, "SHA3-512", nullptr), EVP_MD_fetch(nullptr, "SHA512-256", nullptr)};
  return CheckOpenSsl(algorithms[static_cast<size_t>(kind)], kFailure);
}

}  // namespace

size_t DigestSize(THashKind kind) { return static_cast<size_t>(EVP_MD_get_size(Algorithm(kind))); }

THasher::THasher(THashKind kind) : context_(CheckOpenSsl(EVP_MD_CTX_new(), kFailure), EVP_MD_CTX_free) {
  CheckOpenSsl(EVP_DigestInit_ex2(context_.get(), Algorithm(kind), nullptr), kFailure);
}

THasher& THasher::Update(std::string_view bytes) {
  CheckOpenSsl(EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()), kFailure);
  return *this;
}

std::string THasher::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  CheckOpenSsl(EVP_DigestFinal_ex(context_.get(), digest, &size), kFailure);
  CheckOpenSsl(EVP_DigestInit_ex2(context_.get(), nullptr, nullptr), kFailure);
  return std::string(ViewOfBytes(digest, size));
}

std::string THasher::FinishHex() { return ToHex(Finish()); }

std::string Digest(THashKind kind, std::string_view bytes) { return THasher(kind).Update(bytes).Finish(); }

std::string HexDigest(THashKind kind, std::string_view bytes) { return ToHex(Digest(kind, bytes)); }

std::string PouredHexDigest(std::optional<THashKind> kind, TFile& file,
                            const std::vector<ISlotTaker*>& others) {
  std::optional<THasher> hasher = kind ? std::optional<THasher>(*kind) : std::nullopt;
  TSlotTakerFunction hashing([&](int64_t, std::string_view bytes) { hasher->Update(bytes); });
  std::vector<ISlotTaker*> takers = others;
  if (hasher) takers.push_back(&hashing);
  TSlotRing ring(std::move(takers));
  ring.Expect(std::max<int64_t>(file.Size(), 1));
  while (const size_t count = file.Read(ring.Space())) ring.Put(count);
  ring.Drain();
  if (const std::exception_ptr failure = ring.Failure()) std::rethrow_exception(failure);
  return hasher ? hasher->FinishHex() : "";
}

std::string FileHexDigest(THashKind kind, const std::string& path) {
  TFile file(path, TOpenMode::Read);
  return PouredHexDigest(kind, file);
}

std::string FileHexDigest(THashKind kind, const TFile& file) {
  TFile own = file.Reopen();
  return PouredHexDigest(kind, own);
}

std::string Hmac(THashKind kind, std::string_view key, std::string_view message) {
  std::string mac(DigestSize(kind), '\0');
  // To OpenSSL a null key is not the empty key.
  CheckOpenSsl(HMAC(Algorithm(kind), key.empty() ? "" : key.data(), OpenSslSize(key.size()),
                    UnsignedData(message), message.size(), UnsignedBuffer(mac), nullptr),
               kFailure);
  return mac;
}

bool SameSecretBytes(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zorv
