// The identifiers that derive from a package's attributes: names, versions and prefixes.
#pragma once

#include <string>
#include <string_view>

#include "common/version.h"
#include "packages/package/control.h"

namespace zorv {

// The name, target system, architectures, locales and maturity.
TStrings GetPackageRequest(const TPackageControl& control);

// These raise for a version that does not parse.
TVersionNumber GetParsedVersion(const TPackageControl& control);
std::string GetVersionWithoutBuild(const TPackageControl& control);
void SetVersionKeepBuild(TPackageControl& control, std::string_view version, bool increment);
void IncrementBuild(TPackageControl& control);

// Sets "package_uuid" and gives it.
std::string NewPackageUuid(TPackageControl& control);

// ASCII letters, digits and "-._~".
bool IsValidPackageName(std::string_view name);

inline constexpr std::string_view kPackageArchitectures[] = {"armhf", "arm", "x86", "arm64", "x64", "all"};
bool IsArchitectureValid(const TPackageControl& control);

std::string MakePackageFilename(const TPackageControl& control, bool with_md5 = false);
std::string MakePackageDirName(const TPackageControl& control);

// A prefix is what precedes the first "-" of a name. With an old prefix, only that one is replaced.
std::string WithPrefix(std::string_view name, std::string_view prefix, std::string_view old_prefix = {});
// These tell whether anything has changed.
bool ReplacePrefix(std::string& name, std::string_view prefix, std::string_view old_prefix = {});
bool ChangePrefix(TPackageControl& control, std::string_view prefix, bool also_dependencies);
bool ChangeDependenciesPrefix(TPackageControl& control, std::string_view prefix);

}  // namespace zorv
