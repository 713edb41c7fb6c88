#include "packages/package/names.h"

#include "base/format.h"
#include "common/names.h"
#include "crypto/digest.h"
#include "crypto/random.h"
#include "packages/package/layout.h"

namespace zorv {
namespace {

std::string Hyphenated(const TPackageControl& control, std::string_view list,
                       std::string_view fallback = {}) {
  const std::string text = StrJoin(control.GetListAttribute(list), "-");
  return text.empty() ? std::string(fallback) : text;
}

std::string JoinNameParts(TStrings parts) {
  std::erase_if(parts, [](const std::string& part) { return part.empty() || part == "all"; });
  return StrJoin(parts, "_");
}

std::string TargetOsInFileName(const TPackageControl& control) {
  const std::string os = control.GetTargetOs();
  const bool plain =
      std::ranges::all_of(os, IsLetterOrDigit) || TextInList(os, control.GetListAttribute("tags"));
  return plain ? os : HexDigest(THashKind::Md5, os);
}

}  // namespace

TStrings GetPackageRequest(const TPackageControl& control) {
  return {control.GetPackage(), control.GetTargetOs(), Hyphenated(control, "architecture", "all"),
          Hyphenated(control, "locale", "all"), control.GetMaturity()};
}

TVersionNumber GetParsedVersion(const TPackageControl& control) { return ParseVersion(control.GetVersion()); }

std::string GetVersionWithoutBuild(const TPackageControl& control) {
  return VersionToString(GetParsedVersion(control), {vpBuild});
}

void SetVersionKeepBuild(TPackageControl& control, std::string_view version, bool increment) {
  TVersionNumber parts = ParseVersion(version);
  SetVersionBuild(parts, GetVersionBuild(GetParsedVersion(control)));
  control.SetAttribute("version", VersionToString(parts));
  if (increment) IncrementBuild(control);
}

void IncrementBuild(TPackageControl& control) {
  control.SetAttribute("version", VersionToString(IncrementVersionPart(GetParsedVersion(control), vpUnknow)));
}

std::string NewPackageUuid(TPackageControl& control) {
  control.SetAttribute("package_uuid", RandomUuid());
  return control.GetPackageUuid();
}

bool IsValidPackageName(std::string_view name) {
  return std::ranges::all_of(name, [](char c) { return IsLetterOrDigit(c) || Contains("-._~", {&c, 1}); });
}

bool IsArchitectureValid(const TPackageControl& control) {
  return std::ranges::all_of(control.GetListAttribute("architecture"),
                             [](const std::string& item) { return TextInList(item, kPackageArchitectures); });
}

std::string MakePackageFilename(const TPackageControl& control, bool with_md5) {
  const std::string package = control.GetPackage();
  const std::string architectures = Hyphenated(control, "architecture");
  if (package.empty() || control.GetVersion().empty() || architectures.empty()) {
    throw EError(
        Format("Not enough information to build the package filename for %", control.GetAsRequirement()));
  }
  const std::string name = IsValidPackageName(package) ? package : HexDigest(THashKind::Md5, package);
  TStrings parts = {name};
  if (control.GetSection() != "host") {
    parts.push_back(control.GetVersion());
    if (EndsWithIgnoreCase(name, "-zorvupgrade") && control.GetTargetOs() == "windows") {
      parts.emplace_back("windows");
    } else {
      parts.insert(parts.end(),
                   {architectures, Hyphenated(control, "tags"), TargetOsInFileName(control),
                    control.GetAttribute("min_os_version"), control.GetAttribute("max_os_version")});
    }
    parts.insert(parts.end(), {control.GetMaturity(), Hyphenated(control, "locale"),
                               with_md5 ? control.GetAttribute("md5sum") : ""});
  }
  return MakeSafeFileName(JoinNameParts(parts) + kPackageExtension);
}

std::string MakePackageDirName(const TPackageControl& control) {
  if (control.GetPackage().empty()) {
    throw EError(Format("Not enough information to build the package directory for %", control.GetPackage()));
  }
  const auto trimmed = [](const std::string& text) { return std::string(Trim(text)); };
  const std::string name = JoinNameParts({trimmed(control.GetPackage()), trimmed(control.GetVersion()),
                                          Hyphenated(control, "architecture"), trimmed(control.GetTargetOs()),
                                          trimmed(control.GetAttribute("min_os_version")),
                                          trimmed(control.GetAttribute("max_os_version")),
                                          trimmed(control.GetMaturity()), Hyphenated(control, "locale")});
  return MakeValidPackageName(name + "-zorv");
}

bool ReplacePrefix(std::string& name, std::string_view prefix, std::string_view old_prefix) {
  // A hyphen inside a version condition, as in "tool(>=1.0-3)", ends no prefix.
  const size_t end = name.find_first_of("-(");
  if (end == name.npos || name[end] != '-') return false;
  const std::string_view current(name.data(), end);
  if (current == prefix || (!old_prefix.empty() && current != old_prefix)) return false;
  name.replace(0, end, prefix);
  return true;
}

std::string WithPrefix(std::string_view name, std::string_view prefix, std::string_view old_prefix) {
  std::string result(name);
  ReplacePrefix(result, prefix, old_prefix);
  return result;
}

bool ChangePrefix(TPackageControl& control, std::string_view prefix, bool also_dependencies) {
  std::string name = control.GetPackage();
  const bool renamed =
      !TextInList(control.GetSection(), {"host", "profile", "unit"}) && ReplacePrefix(name, prefix);
  if (renamed) control.SetAttribute("package", name);
  return (also_dependencies && ChangeDependenciesPrefix(control, prefix)) || renamed;
}

bool ChangeDependenciesPrefix(TPackageControl& control, std::string_view prefix) {
  bool any_changed = false;
  for (const char* list : {"depends", "conflicts"}) {
    TStrings items = control.GetListAttribute(list);
    bool changed = false;
    for (std::string& item : items) changed |= ReplacePrefix(item, prefix);
    if (changed) control.SetListAttribute(list, items);
    any_changed |= changed;
  }
  return any_changed;
}

}  // namespace zorv
