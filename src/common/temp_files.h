// The product's temporary files and folders, and their removal when the interpreter ends.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// "zorv" in TEMP, TMP or the system's temporary folder, created for its owner alone. Where another account
// could write to that one, a sibling named after this account; where that is taken too, one of a random name
// beside them, the same for the rest of the process. Empty when there is no such folder to be had.
std::string GetZorvTempDir();

struct TTempPathOptions {
  std::string extension;
  std::string prefix;
  bool remove_at_exit = false;  // whether it is then a file or a whole tree
  bool create_folder = false;
};

// An unused path in the product's temporary folder: the prefix, eight random characters, the extension.
std::string NewTempPath(const TTempPathOptions& options = {});

void RegisterTempFileForCleanup(const std::string& path);
// Never raises.
void CleanupTempFiles();

// Creates a folder with a hexadecimal name in the base folder, or else in the system's temporary folder.
std::string CreateTemporaryDirectory(const std::string& base = {});

}  // namespace zorv
