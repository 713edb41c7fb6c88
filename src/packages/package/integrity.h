// How a sources folder differs from a manifest. No signature is looked at here.
#pragma once

#include <string>
#include <vector>

#include "packages/package/file_access.h"
#include "packages/package/manifest.h"

namespace zorv {

struct TIntegrityOptions {
  bool ignore_missing_files = false;
  bool remove_extra_files = false;  // but never through a link to a folder
  bool create_missing_folders = false;
};

// All are full paths.
struct TFolderDifferences {
  void Repair() const;

  TStrings problems;  // what the options do not allow to repair
  TStrings files_to_remove;
  TStrings folders_to_create;
};

// Changes nothing. The incoming files count as if they had been written already.
TFolderDifferences CompareWithManifest(const std::string& folder, const TManifest& manifest,
                                       const TIntegrityOptions& options, const TPackageFiles& incoming = {});

// The manifest in the sources folder; raises EZorvBadSignature when it is missing or invalid.
TManifest ReadSourcesManifest(const TZorvPackage& package);

// Repairs what the options allow, and gives the paths of the files and folders that still fail.
TStrings CheckFilesIntegrity(const TZorvPackage& package, const TIntegrityOptions& options = {});

}  // namespace zorv
