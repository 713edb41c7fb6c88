// The list of a package's files with their digests, which its signature covers.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "packages/package/package.h"
#include "packages/package/sources.h"

namespace zorv {

struct TManifestItem {
  auto operator<=>(const TManifestItem&) const = default;

  std::string path;
  std::string digest;  // SHA-256 in lower-case hexadecimal; empty for an empty folder
};

using TManifest = std::vector<TManifestItem>;

// Raises EZorvBadSignature, naming the folder, for a text that is no manifest or has a path that would
// leave the package.
TManifest ParseManifest(std::string_view text, std::string_view control_folder);
// Sorted, as compact JSON.
std::string ManifestToText(TManifest manifest);

struct TManifestOptions {
  TExclusions excluded;  // in an archive, the case of the files does not count
  TStrings forbidden;    // raise EZorvPackageSignError, in any case
  TZipReader* zip = nullptr;
  IProgressNotification* notification = nullptr;  // for the files of a folder
};

// Lists the given archive, else the package file, else the sources folder.
TManifest BuildManifest(const TZorvPackage& package, TManifestOptions options = {});

}  // namespace zorv
