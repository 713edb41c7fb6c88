// Old files encrypt their certificates with RC2, which PKCS12_parse reads only through the "legacy" provider.
// That module need not be installed, and loading it would change OpenSSL for the whole process. So the bags
// are walked here, and RC2 is taken from the functions that libcrypto still has.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "crypto/pkcs12.h"

#include <openssl/pkcs12.h>
#include <openssl/rc2.h>

#include "base/secret.h"
#include "crypto/openssl_io.h"

namespace zorv {
namespace {

using TBags = STACK_OF(PKCS12_SAFEBAG);

// TOwned is given a function of one argument; these free the elements along with the stack.
void FreeBags(TBags* bags) { sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free); }
void FreeSafes(STACK_OF(PKCS7) * safes) { sk_PKCS7_pop_free(safes, PKCS7_free); }

// PKCS#12 tells the absent password, a null pointer, from the empty one.
struct TPassword {
  const char* text = nullptr;
  int size = 0;
};

// Derives key and IV from the password by the PKCS#12 scheme with SHA-1, decrypts the content and
// decodes it as a list of bags, which the caller owns. A wrong password usually shows as clear
// bytes that do not decode, and so as null.
TBags* DecryptRc2Bags(const PKCS7_ENC_CONTENT& content, int key_size, TPassword password) {
  const TOwned<PBEPARAM, PBEPARAM_free> parameters(static_cast<PBEPARAM*>(
      ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), content.algorithm->parameter)));
  // CBC works on whole blocks of 8 bytes, so 24 bytes pass and 20 do not.
  if (!parameters || !content.enc_data || content.enc_data->length % RC2_BLOCK != 0) return nullptr;
  // `purpose` goes into the hash, so one password and salt give different bytes for the key and
  // the IV.
  const auto derive = [&](int purpose, std::string& out) {
    return PKCS12_key_gen_utf8(password.text, password.size, parameters->salt->data, parameters->salt->length,
                               purpose, static_cast<int>(ASN1_INTEGER_get(parameters->iter)),
                               OpenSslSize(out.size()), UnsignedBuffer(out), EVP_sha1()) > 0;
  };
  std::string key(static_cast<size_t>(key_size), '\0');
  std::string iv(RC2_BLOCK, '\0');
  std::string clear(static_cast<size_t>(content.enc_data->length), '\0');
  RC2_KEY schedule;
  // Declared after the buffers and before the derivation, so it runs on each return below while
  // they still exist.
  const TScopeExit wipe([&] {
    Wipe(key);
    Wipe(clear);
    OPENSSL_cleanse(&schedule, sizeof schedule);
  });
  if (!derive(PKCS12_KEY_ID, key) || !derive(PKCS12_IV_ID, iv)) return nullptr;
  // The length is in bytes and the effective strength in bits: 5 and 40, or 16 and 128.
  RC2_set_key(&schedule, key_size, UnsignedData(key), key_size * 8);
  RC2_cbc_encrypt(content.enc_data->data, UnsignedBuffer(clear), content.enc_data->length, &schedule,
                  UnsignedBuffer(iv), RC2_DECRYPT);
  // The decoder stops before the padding.
  const unsigned char* bytes = UnsignedData(clear);
  return reinterpret_cast<TBags*>(
      ASN1_item_d2i(nullptr, &bytes, content.enc_data->length, ASN1_ITEM_rptr(PKCS12_SAFEBAGS)));
}

// Gives the bags of one safe, for the caller to free, or null when it cannot be read. The two RC2
// schemes go to DecryptRc2Bags, other encrypted content to OpenSSL's own reader.
TBags* OpenSafe(PKCS7* safe, TPassword password) {
  if (!safe->d.ptr) return nullptr;
  if (!PKCS7_type_is_encrypted(safe)) return PKCS12_unpack_p7data(safe);
  const PKCS7_ENC_CONTENT& content = *safe->d.encrypted->enc_data;
  switch (OBJ_obj2nid(content.algorithm->algorithm)) {
    case NID_pbe_WithSHA1And40BitRC2_CBC: return DecryptRc2Bags(content, 5, password);
    case NID_pbe_WithSHA1And128BitRC2_CBC: return DecryptRc2Bags(content, 16, password);
    default: return content.enc_data ? PKCS12_unpack_p7encdata(safe, password.text, password.size) : nullptr;
  }
}

// Fails for a key that cannot be decoded, even when one is held already; of several good keys the
// first stays.
bool TakeKey(const PKCS8_PRIV_KEY_INFO* info, TKeyAndCertificates& content) {
  EVP_PKEY* key = info ? EVP_PKCS82PKEY(info) : nullptr;
  if (!key) return false;
  std::shared_ptr<EVP_PKEY> owned(key, EVP_PKEY_free);
  if (!content.key) content.key = std::move(owned);
  return true;
}

bool TakeBags(const TBags* bags, TPassword password, TKeyAndCertificates& content);

bool TakeBag(const PKCS12_SAFEBAG* bag, TPassword password, TKeyAndCertificates& content) {
  switch (PKCS12_SAFEBAG_get_nid(bag)) {
    case NID_keyBag: return TakeKey(PKCS12_SAFEBAG_get0_p8inf(bag), content);
    case NID_pkcs8ShroudedKeyBag: {
      const TOwned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free> info(
          PKCS12_decrypt_skey(bag, password.text, password.size));
      return TakeKey(info.get(), content);
    }
    case NID_certBag: {
      const TOwned<X509, X509_free> certificate(PKCS12_SAFEBAG_get1_cert(bag));
      if (certificate) content.certificates.push_back(TX509Certificate::FromHandle(certificate.get()));
      return certificate != nullptr;
    }
    case NID_safeContentsBag: return TakeBags(PKCS12_SAFEBAG_get0_safes(bag), password, content);
    // Bags of other kinds, such as revocation lists, are passed over without failing the file.
    default: return true;
  }
}

bool TakeBags(const TBags* bags, TPassword password, TKeyAndCertificates& content) {
  for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
    if (!TakeBag(sk_PKCS12_SAFEBAG_value(bags, i), password, content)) return false;
  }
  // For a null stack the count is -1, so the loop is skipped and the answer is false; an empty
  // stack gives true.
  return bags != nullptr;
}

// Gives nothing when the MAC does not fit the password or a safe cannot be read, which lets
// ReadPkcs12 try the other form of an empty password. A file without a MAC goes straight to its
// safes.
std::optional<TKeyAndCertificates> Unpack(PKCS12* file, TPassword password) {
  if (PKCS12_mac_present(file) && PKCS12_verify_mac(file, password.text, password.size) <= 0) {
    return std::nullopt;
  }
  const TOwned<STACK_OF(PKCS7), FreeSafes> safes(PKCS12_unpack_authsafes(file));
  TKeyAndCertificates content;
  for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
    const TOwned<TBags, FreeBags> bags(OpenSafe(sk_PKCS7_value(safes.get(), i), password));
    if (!TakeBags(bags.get(), password, content)) return std::nullopt;
  }
  PutOwnCertificateFirst(content);
  return content;
}

}  // namespace

TKeyAndCertificates ReadPkcs12(std::string_view data, std::string_view password) {
  const auto quiet = DiscardOpenSslErrors();
  const unsigned char* bytes = UnsignedData(data);
  const TOwned<PKCS12, PKCS12_free> file(d2i_PKCS12(nullptr, &bytes, OpenSslSize(data.size())));
  if (!file) return {};
  // A view need not end in a zero byte, and the password goes on as a C string.
  const TSecret terminated(password);
  auto content = Unpack(file.get(), {terminated.Reveal().c_str(), OpenSslSize(password.size())});
  // In the key derivation "" counts as two zero bytes, its UTF-16 terminator, and a null pointer
  // as none, so files made with either need an attempt of their own.
  if (!content && password.empty()) content = Unpack(file.get(), {});
  return std::move(content).value_or(TKeyAndCertificates());
}

bool PutOwnCertificateFirst(TKeyAndCertificates& content) {
  const auto quiet = DiscardOpenSslErrors();
  const auto own = std::ranges::find_if(content.certificates, [&](const TX509Certificate& certificate) {
    return content.key && X509_check_private_key(certificate.Handle(), content.key.get()) == 1;
  });
  if (own == content.certificates.end()) return false;
  // The others keep their order: {root, middle, own} becomes {own, root, middle}.
  std::rotate(content.certificates.begin(), own, own + 1);
  return true;
}

}  // namespace zorv
