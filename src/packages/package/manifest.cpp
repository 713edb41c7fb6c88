#include "packages/package/manifest.h"

#include <unordered_map>
#include <unordered_set>

#include "base/format.h"
#include "base/json_text.h"
#include "packages/package/file_access.h"

namespace zorv {
namespace {

class TManifestBuilder {
 public:
  TManifestBuilder(const TZorvPackage& package, const TManifestOptions& options)
      : package_(package), options_(options) {}

  TManifest OfArchive(TZipReader& zip) const {
    std::unordered_set<std::string> dropped;
    for (const std::string& name : options_.excluded.files) dropped.insert(ZipNameKey(name));
    const TExclusions masked{.masks = options_.excluded.masks};

    // Of a repeated name only the last entry counts, since that is the one which extraction leaves.
    std::unordered_map<std::string_view, size_t> last_of_name;
    TManifest candidates;
    THasher hasher(THashKind::Sha256);
    for (const TZipEntry& entry : zip.Entries()) {
      const std::string_view name = entry.name;
      if (dropped.contains(ZipNameKey(name))) continue;
      // What the masks leave out of the manifest still stays in the archive.
      RefuseUnsafe(name);
      if (masked.IsExcludedPath(name)) continue;
      RefuseForbidden(name);
      const std::string_view path = name.substr(0, name.size() - entry.IsFolder());
      last_of_name[path] = candidates.size();
      candidates.push_back({std::string(path)});
      if (entry.IsFolder()) continue;
      zip.Stream(entry, [&](std::string_view piece) { hasher.Update(piece); });
      candidates.back().digest = hasher.FinishHex();
      const auto parent = last_of_name.find(ParentPath(name));
      if (parent != last_of_name.end() && candidates[parent->second].digest.empty())
        last_of_name.erase(parent);
    }

    TManifest manifest;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const auto last = last_of_name.find(candidates[i].path);
      if (last != last_of_name.end() && last->second == i) manifest.push_back(std::move(candidates[i]));
    }
    return manifest;
  }

  // Tells whether there was a file, at any depth.
  bool AddFolder(const std::vector<TSourceEntry>& entries, TManifest& manifest) const {
    bool has_file = false;
    for (const TSourceEntry& entry : entries) {
      RefuseUnsafe(entry.name);
      RefuseForbidden(entry.name);
      if (!entry.is_folder) {
        manifest.push_back(
            {entry.name, HashFileWithProgress(entry.path, THashKind::Sha256, options_.notification)});
        has_file = true;
      } else if (AddFolder(entry.children, manifest)) {
        has_file = true;
      } else {
        manifest.push_back({entry.name});
      }
    }
    return has_file;
  }

 private:
  // Extraction would refuse the whole package.
  void RefuseUnsafe(std::string_view name) const {
    if (IsSafeRelativePath(name)) return;
    throw EZorvCorruptedFiles(
        Format("Can't sign package %, unsafe filename %", package_.GetAsRequirement(), name));
  }

  void RefuseForbidden(std::string_view name) const {
    if (!TextInListIgnoreCase(name, options_.forbidden)) return;
    throw EZorvPackageSignError(
        Format("File % is not allowed in manifest of %", name, package_.GetAsRequirement()));
  }

  const TZorvPackage& package_;
  const TManifestOptions& options_;
};

void CheckPaths(const TZorvPackage& package) {
  const auto error = [&](std::string_view reason) {
    return EZorvMissingLocalZorvFile(Format("Package %: %", package.GetAsRequirement(), reason));
  };
  if (package.local_path.empty() && package.sources_path.empty()) {
    throw error("no localpath or sourcespath to build manifest");
  }
  if (!package.local_path.empty() && !package.HasLocalFile()) {
    throw error(Format("localpath % is not a Zorv package", package.local_path));
  }
  if (!package.sources_path.empty() && !package.HasSources()) {
    throw error(Format("sourcespath % is not a Zorv package source directory", package.sources_path));
  }
}

}  // namespace

TManifest ParseManifest(std::string_view text, std::string_view control_folder) {
  const auto invalid = [&] {
    return EZorvBadSignature(Format("Manifest file in % is invalid.", control_folder));
  };
  const std::optional<TJson> json = TryParseJson(text);
  if (!json || !json->IsArray()) throw invalid();
  TManifest manifest;
  for (const TJson& item : json->Items()) {
    const TJsonArray& pair = item.Items();
    if (pair.size() != 2 || !IsSafeFilename(pair[0].AsText())) throw invalid();
    manifest.push_back({pair[0].AsText(), pair[1].AsText()});
  }
  return manifest;
}

std::string ManifestToText(TManifest manifest) {
  std::ranges::sort(manifest);
  TJsonArray items;
  for (TManifestItem& item : manifest)
    items.emplace_back(TJsonArray{std::move(item.path), std::move(item.digest)});
  return JsonToText(std::move(items));
}

TManifest BuildManifest(const TZorvPackage& package, TManifestOptions options) {
  CheckPaths(package);
  for (const std::string_view name : kManifestSignatureFiles) options.excluded.files.emplace_back(name);
  const TManifestBuilder builder(package, options);
  if (options.zip) {
    AttachZipProgress(*options.zip, *package.progress);
    return builder.OfArchive(*options.zip);
  }
  if (!package.local_path.empty()) {
    TZipReader zip = package.OpenZipReader().value();
    return builder.OfArchive(zip);
  }
  TManifest manifest;
  builder.AddFolder(ListSources(package.sources_path, options.excluded), manifest);
  return manifest;
}

}  // namespace zorv
