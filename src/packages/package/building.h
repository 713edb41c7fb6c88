// Making package files. A file of the same name stays as it is until the new one is whole.
#pragma once

#include <memory>
#include <string>

#include "packages/package/package.h"
#include "packages/package/sources.h"

namespace zorv {

// Gives the paths of the files, and the names of the empty folders, that went in.
TStrings ZipFolder(const std::string& zip_path, const std::string& folder, const TExclusions& excluded,
                   std::shared_ptr<IProgressNotification> notification = {});

// Zips the sources folder as it is, by default into its parent, and gives the new local path.
std::string BuildPackage(TZorvPackage& package, std::string target_folder = {},
                         const TExclusions& excluded = {});

// The same for a package that has nothing but its control; by default it becomes a temporary file.
std::string BuildManagementPackage(TZorvPackage& package, std::string target_folder = {});

}  // namespace zorv
