/*
 * Finds certificates in PEM text in two ways. One cuts out the blocks by their marker lines and
 * builds a certificate from each, so a bad block raises; the other has OpenSSL read on until a
 * read fails. Both keep the order of the text.
 */
#include "crypto/pem.h"

#include <openssl/pem.h>

#include "base/format.h"
#include "common/log.h"
#include "crypto/openssl_io.h"
#include "platform/files.h"

namespace zorv {
namespace {

// Takes the next block of that type, and all before it, off the text. Empty when there is none.
std::string_view TakeBlock(std::string_view& text, std::string_view type) {
  const std::string end_marker = Format("-----END %-----", type);
  // With no begin marker, find gives npos and the minimum is the whole size, so the text ends up
  // empty.
  text.remove_prefix(std::min(text.find(Format("-----BEGIN %-----", type)), text.size()));
  const size_t end = text.find(end_marker);
  const std::string_view block = end == text.npos ? text : text.substr(0, end + end_marker.size());
  text.remove_prefix(block.size());
  return block;
}

}  // namespace

bool IsPemText(std::string_view text) { return Contains(SplitOnce(text, "-----BEGIN").second, "-----END"); }

TPEMFile TPEMFile::Parse(std::string_view text) {
  TPEMFile file;
  for (std::string_view rest = text; !rest.empty();) {
    const std::string_view block = TakeBlock(rest, "CERTIFICATE");
    // Text after the last certificate gives one empty block, which also empties `rest` and ends
    // the loop.
    if (!block.empty()) file.certificates.emplace_back(block);
  }
  // Searches from the start again, as only `rest` was consumed above, so the key may stand before
  // or after the certificates.
  file.private_key = TSecret(TakeBlock(text, "RSA PRIVATE KEY"));
  return file;
}

TX509CertificatesChain PemToCertificatesChain(std::string_view text) {
  if (!IsPemText(text)) throw EPEMFile("Unable to load certificates from supplied data. Not PEM data.");
  const TPEMFile file = TPEMFile::Parse(text);
  return TX509CertificatesChain(file.certificates.begin(), file.certificates.end());
}

TX509CertificatesChain ReadPemCertificates(std::string_view text) {
  const TLogScope scope(DefaultLog(), "TX509CertificatesChainHelper.InitFromPEM");
  const auto quiet = DiscardOpenSslErrors();
  const TBio source = BioOver(text);
  TX509CertificatesChain chain;
  // The end of the data counts as a failed read too and queues an error, which `quiet` drops.
  while (
      const TOwned<X509, X509_free> handle{PEM_read_bio_X509(source.get(), nullptr, GivePassword, nullptr)}) {
    chain.push_back(TX509Certificate::FromHandle(handle.get()));
  }
  return chain;
}

TX509CertificatesChain PemFileToCertificatesChain(const std::string& path) {
  const TSecret text(FileToString(path));  // the file may hold a key too
  TX509CertificatesChain chain = ReadPemCertificates(text.Reveal());
  for (TX509Certificate& certificate : chain) certificate.SetFileName(path);
  return chain;
}

std::string ChainToPem(const TX509CertificatesChain& chain) {
  std::string text;
  for (const TX509Certificate& certificate : chain) text += certificate.ToPem();
  return text;
}

}  // namespace zorv
