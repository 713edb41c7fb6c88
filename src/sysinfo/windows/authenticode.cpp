#include "sysinfo/authenticode.h"

#include "platform/windows/win32.h"

#include <imagehlp.h>
#include <msi.h>
#include <softpub.h>
#include <wincrypt.h>

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/format.h"
#include "base/owners.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

using TCertificate = TOwned<const CERT_CONTEXT, CertFreeCertificateContext>;

// Without a handle, Windows opens the file itself.
int64_t VerifyTrust(const std::wstring& path, HANDLE file) {
  WINTRUST_FILE_INFO subject{.cbStruct = sizeof subject, .pcwszFilePath = path.c_str(), .hFile = file};
  WINTRUST_DATA request{.cbStruct = sizeof request,
                        .dwUIChoice = WTD_UI_NONE,
                        .fdwRevocationChecks = WTD_REVOKE_NONE,
                        .dwUnionChoice = WTD_CHOICE_FILE,
                        .dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL};
  request.pFile = &subject;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  return WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &request);
}

// The PKCS#7 message of the first entry of the certificate table; empty when there is none.
std::string FirstSignature(HANDLE file) {
  constexpr size_t kHeaderSize = offsetof(WIN_CERTIFICATE, bCertificate);
  DWORD count = 0;
  WIN_CERTIFICATE header{.wRevision = WIN_CERT_REVISION_1_0};
  LARGE_INTEGER file_size{};
  if (!ImageEnumerateCertificates(file, CERT_SECTION_TYPE_ANY, &count, nullptr, 0) || count == 0 ||
      !ImageGetCertificateHeader(file, 0, &header) || header.dwLength <= kHeaderSize ||
      !GetFileSizeEx(file, &file_size)) {
    return {};
  }
  const std::optional<size_t> room = SignatureEntryRoom(header.dwLength, sizeof header, file_size.QuadPart);
  if (!room) return {};
  DWORD size = header.dwLength;
  std::string entry(*room, '\0');
  if (!ImageGetCertificateData(file, 0, reinterpret_cast<WIN_CERTIFICATE*>(entry.data()), &size)) return {};
  return entry.substr(kHeaderSize, header.dwLength - kHeaderSize);
}

TCertificate VerifiedSigner(std::string_view message) {
  CRYPT_VERIFY_MESSAGE_PARA parameters{sizeof parameters, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING};
  const CERT_CONTEXT* signer = nullptr;
  const bool verified = CryptVerifyMessageSignature(&parameters, 0, UnsignedData(message), message.size(),
                                                    nullptr, nullptr, &signer);
  TCertificate certificate(signer);
  return verified ? std::move(certificate) : nullptr;
}

std::string NameOf(const TCertificate& certificate, DWORD kind, const char* attribute = nullptr) {
  void* parameter = const_cast<char*>(attribute);
  std::wstring name(CertGetNameStringW(certificate.get(), kind, 0, parameter, nullptr, 0), L'\0');
  CertGetNameStringW(certificate.get(), kind, 0, parameter, name.data(), name.size());
  return FromWide(name.c_str());
}

// Empty on failure.
std::string Thumbprint(const TCertificate& certificate) {
  char hash[20];
  DWORD size = sizeof hash;
  return CertGetCertificateContextProperty(certificate.get(), CERT_SHA1_HASH_PROP_ID, hash, &size)
             ? ToHex({hash, size})
             : "";
}

}  // namespace

int64_t VerifyExeTrust(const std::string& path) { return VerifyTrust(ToWidePath(path), nullptr); }

TSignatureVerdict CheckExeSigningCertificate(const std::string& path) {
  const std::wstring wide_path = ToWidePath(path);
  const THandle file(CreateFileW(wide_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr));
  if (const int64_t status = VerifyTrust(wide_path, file ? file.Get() : nullptr)) return {status};
  if (!file) return {STG_E_FILENOTFOUND};
  const std::string signature = FirstSignature(file.Get());
  if (signature.empty()) return {TRUST_E_NO_SIGNER_CERT};
  const TCertificate certificate = VerifiedSigner(signature);
  if (!certificate) return {TRUST_E_CERT_SIGNATURE};
  const TCodeSigner signer{NameOf(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE), Thumbprint(certificate)};
  return {signer.thumbprint.empty() ? TRUST_E_BAD_DIGEST : S_OK, signer};
}

TCodeSigner CheckMsiSignature(const std::string& path) {
  const CERT_CONTEXT* signer = nullptr;
  const HRESULT result = MsiGetFileSignatureInformationW(ToWidePath(path).c_str(), MSI_INVALID_HASH_IS_FATAL,
                                                         &signer, nullptr, nullptr);
  const TCertificate certificate(signer);
  if (result != S_OK) {
    throw EError(Sprintf("%s error [%s] (0x%x)", "MsiVerify:", SystemErrorText(result),
                         static_cast<uint32_t>(result)));
  }
  std::string name = NameOf(certificate, CERT_NAME_ATTR_TYPE, szOID_COMMON_NAME);
  if (name.empty()) name = NameOf(certificate, CERT_NAME_ATTR_TYPE, szOID_ORGANIZATION_NAME);
  if (name.empty()) name = NameOf(certificate, CERT_NAME_FRIENDLY_DISPLAY_TYPE);
  return {name, Thumbprint(certificate)};
}

}  // namespace zorv
