#include "crypto/trust_store.h"

#include <openssl/x509.h>

#include "base/format.h"
#include "base/json_text.h"
#include "common/log.h"
#include "crypto/openssl_io.h"
#include "crypto/pem.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr auto kVerdictLifetime = std::chrono::minutes(10);
constexpr int kMaxChainDepth = 5;
constexpr std::string_view kFailure = "Unable to verify a certificate";

void FreeList(STACK_OF(X509) * list) { sk_X509_free(list); }

template <class Describe>
TStrings DescribeEach(const TX509CertificatesChain& certificates, Describe describe) {
  TStrings texts;
  for (const TX509Certificate& certificate : certificates) texts.push_back(describe(certificate));
  return texts;
}

std::string ReasonOf(const TCertVerifyResult& result, int error) {
  if (result.trusted)
    return result.issuer ? Format("Trusted cert: \"%\"", result.issuer->SubjectCN()) : "Trusted";
  return Format("%% is not a trusted certificate.", X509_verify_cert_error_string(error),
                result.issuer ? Format(" \"%\"", result.issuer->SubjectCN()) : "");
}

}  // namespace

TX509Store TX509Store::FromDirectory(const std::string& folder) {
  TX509Store store;
  store.AddPemFromDirectory(folder, TTrust::First);
  return store;
}

bool TX509Store::AddCertificate(const TX509Certificate& certificate, bool trusted) {
  const auto [found, is_new] =
      by_fingerprint_.try_emplace(certificate.Fingerprint(), TEntry{certificates_.size(), false});
  TEntry& entry = found->second;
  if (is_new) {
    certificates_.push_back(certificate);
    IndexByKeyId(entry.position);
  } else if (trusted && !entry.trusted) {
    certificates_[entry.position] = certificate;
  } else {
    return false;
  }
  entry.trusted = trusted;
  if (trusted) anchors_.push_back(certificate);
  openssl_store_.reset();
  verdicts_.clear();
  return true;
}

void TX509Store::IndexByKeyId(size_t position) {
  std::string key_id = certificates_[position].SubjectKeyId();
  if (key_id.empty()) return;
  const auto [entry, is_new] = by_key_id_.try_emplace(std::move(key_id), position);
  if (!is_new && !certificates_[entry->second].IsValidNow()) entry->second = position;
}

bool TX509Store::AddCertificatePem(std::string_view data, bool trusted) {
  const std::optional<TX509Certificate> certificate = TX509Certificate::TryRead(data);
  return certificate && AddCertificate(*certificate, trusted);
}

int TX509Store::AddCertificates(const TX509CertificatesChain& certificates, TTrust trust) {
  const TLogScope scope(DefaultLog(), "AddCertificates");
  int added = 0;
  for (size_t i = 0; i < certificates.size(); ++i) {
    added += AddCertificate(certificates[i], trust == TTrust::All || (trust == TTrust::First && i == 0));
  }
  return added;
}

int TX509Store::AddPemText(std::string_view text, TTrust trust) {
  return AddCertificates(ReadPemCertificates(text), trust);
}

int TX509Store::AddPemFromFile(const std::string& path, TTrust trust) {
  const TLogScope scope(DefaultLog(), "AddPemFromFile %", path);
  try {
    return AddCertificates(PemFileToCertificatesChain(path), trust);
  } catch (const ESystemError&) {
    return 0;
  }
}

int TX509Store::AddPemFromFileMask(const std::string& path_with_mask, TTrust trust) {
  const std::string folder(ParentPath(path_with_mask));
  if (!FolderExists(folder)) return 0;
  int added = 0;
  for (const std::string& path : FindFiles(folder, FileName(path_with_mask)))
    added += AddPemFromFile(path, trust);
  return added;
}

int TX509Store::AddPemFromDirectory(const std::string& folder, TTrust trust) {
  const TLogScope scope(DefaultLog(), "AddPemFromDirectory %", folder);
  if (!FolderExists(folder)) return 0;
  const int added = AddPemFromFileMask(JoinPath({folder, "*.crt"}), trust);
  return added + AddPemFromFileMask(JoinPath({folder, "*.pem"}), trust);
}

TStrings TX509Store::TrustedFingerprints() const {
  return DescribeEach(anchors_, [](const TX509Certificate& anchor) { return anchor.Fingerprint(); });
}

TStrings TX509Store::TrustedSubjectNames() const {
  return DescribeEach(anchors_, [](const TX509Certificate& anchor) { return anchor.SubjectName(); });
}

const TX509Certificate* TX509Store::FindCertificate(std::string_view fingerprint) const {
  const auto found = by_fingerprint_.find(fingerprint);
  return found == by_fingerprint_.end() ? nullptr : &certificates_[found->second.position];
}

const TX509Certificate* TX509Store::FindBySubjectKeyId(std::string_view key_id) const {
  const auto found = by_key_id_.find(key_id);
  return found == by_key_id_.end() ? nullptr : &certificates_[found->second];
}

TX509CertificatesChain TX509Store::GetCertificatesChainFromFingerprint(std::string_view fingerprint) const {
  const TLogScope scope(DefaultLog(), "GetCertificatesChainFromFingerprint %", fingerprint);
  TX509CertificatesChain chain;
  const TX509Certificate* next = FindCertificate(fingerprint);
  while (next && std::ranges::find(chain, *next) == chain.end()) {
    chain.push_back(*next);
    const std::string authority = next->AuthorityKeyId();
    next = authority == next->SubjectKeyId() ? nullptr : FindBySubjectKeyId(authority);
  }
  return chain;
}

TCertVerifyResult TX509Store::IsTrusted(const TX509CertificatesChain& chain, bool ignore_dates) {
  if (chain.empty()) return {.reason = "No certificate"};
  std::string key = ignore_dates ? "any time" : "now";
  for (const TX509Certificate& certificate : chain) key += certificate.Fingerprint();

  const auto now = std::chrono::steady_clock::now();
  const auto cached = verdicts_.find(key);
  if (cached != verdicts_.end() && now < cached->second.expiry) return cached->second.result;
  std::erase_if(verdicts_, [&](const auto& verdict) { return verdict.second.expiry <= now; });
  TCertVerifyResult result = Verify(chain, ignore_dates);
  verdicts_[key] = {result, now + kVerdictLifetime};
  return result;
}

bool TX509Store::IsAnchor(const TX509Certificate& certificate) const {
  const auto found = by_fingerprint_.find(certificate.Fingerprint());
  return found != by_fingerprint_.end() && found->second.trusted;
}

TCertVerifyResult TX509Store::Verify(const TX509CertificatesChain& chain, bool ignore_dates) {
  const auto quiet = DiscardOpenSslErrors();
  const TOwned<STACK_OF(X509), FreeList> untrusted(CheckOpenSsl(sk_X509_new_null(), kFailure));
  for (const TX509CertificatesChain* list : {&chain, &Certificates()}) {
    for (const TX509Certificate& certificate : *list) {
      if (!IsAnchor(certificate)) CheckOpenSsl(sk_X509_push(untrusted.get(), certificate.Handle()), kFailure);
    }
  }

  const TOwned<X509_STORE_CTX, X509_STORE_CTX_free> context(CheckOpenSsl(X509_STORE_CTX_new(), kFailure));
  CheckOpenSsl(X509_STORE_CTX_init(context.get(), OpenSslStore(), chain.front().Handle(), untrusted.get()),
               kFailure);
  X509_STORE_CTX_set_flags(context.get(), X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_POLICY_CHECK |
                                              (ignore_dates ? X509_V_FLAG_NO_CHECK_TIME : 0));
  X509_STORE_CTX_set_depth(context.get(), kMaxChainDepth);

  TCertVerifyResult result{.trusted = X509_verify_cert(context.get()) == 1};
  const STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(context.get());
  if (const int length = sk_X509_num(built); length > 0) {
    result.issuer = TX509Certificate::FromHandle(sk_X509_value(built, length - 1));
  }
  result.reason = ReasonOf(result, X509_STORE_CTX_get_error(context.get()));
  return result;
}

X509_STORE* TX509Store::OpenSslStore() {
  if (!openssl_store_) {
    std::shared_ptr<X509_STORE> store(CheckOpenSsl(X509_STORE_new(), kFailure), X509_STORE_free);
    for (const TX509Certificate& anchor : anchors_) {
      CheckOpenSsl(X509_STORE_add_cert(store.get(), anchor.Handle()), kFailure);
    }
    openssl_store_ = std::move(store);
  }
  return openssl_store_.get();
}

std::string TX509Store::ToJsonForDebug() const {
  const auto label = [](const TX509Certificate& certificate) {
    return Format("% (%)", certificate.SubjectCN(), certificate.Fingerprint().substr(0, 8));
  };
  return JsonToText(TJsonObject{{"trusted", DescribeEach(anchors_, label)},
                                {"certificates", DescribeEach(certificates_, label)}});
}

}  // namespace zorv
