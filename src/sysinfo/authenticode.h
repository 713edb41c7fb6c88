// Windows' own verdict on the signature of a program or an installer. Not available on Linux.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zorv {

struct TCodeSigner {
  std::string name;
  std::string thumbprint;  // SHA-1 of the certificate, in lower-case hexadecimal
};

struct TSignatureVerdict {
  int64_t status = 0;  // for WindowsErrorCodeToName; 0 is trusted
  TCodeSigner signer;
};

// The bytes that a signature entry of this length takes when read whole into a buffer with a header of this
// size, summed in 64 bits. Nothing when the entry cannot lie in the file; too much for memory raises.
std::optional<size_t> SignatureEntryRoom(uint32_t length, size_t header_size, uint64_t file_size);

int64_t VerifyExeTrust(const std::string& path);
// The file cannot be changed or replaced between the check and the reading of its signer.
TSignatureVerdict CheckExeSigningCertificate(const std::string& path);

// Raises unless the installer is signed and intact.
TCodeSigner CheckMsiSignature(const std::string& path);

}  // namespace zorv
