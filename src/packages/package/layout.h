// The files that have a meaning in a package, by their names inside it. docs/packages.md describes them.
#pragma once

#include <array>
#include <string_view>

namespace zorv {

inline constexpr char kControlFolder[] = "ZORV";
inline constexpr char kControlFile[] = "ZORV/control";
inline constexpr char kManifestFile[] = "ZORV/manifest.sha256";
inline constexpr char kSignatureFile[] = "ZORV/signature.sha256";
inline constexpr char kCertificateFile[] = "ZORV/certificate.crt";
inline constexpr char kIconFile[] = "ZORV/icon.png";
inline constexpr char kPackageExtension[] = ".zorv";

enum TPackageScript { psSetup, psUpdatePackage };
inline constexpr std::array<const char*, 2> kPackageScriptFiles = {"setup.py", "update_package.py"};

// The two files that a manifest cannot list.
inline constexpr std::array<std::string_view, 2> kManifestSignatureFiles = {kSignatureFile, kManifestFile};

}  // namespace zorv
