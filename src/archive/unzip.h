// Extraction of whole archives. What was extracted before a failure stays.
#pragma once

#include <optional>
#include <string>

#include "base/text.h"

namespace zorv {

struct TUnzipOptions {
  std::optional<TStrings>
      masks;               // of the names to extract, without regard to case; all when there is no list
  bool full_paths = true;  // otherwise every file goes into the folder itself
};

// Gives the paths of what was extracted, in the archive's order.
TStrings Unzip(const std::string& zip_path, const std::string& folder, const TUnzipOptions& options = {});

// Extracts nothing when any name is unsafe.
void UnzipAllTo(const std::string& zip_path, const std::string& folder);

}  // namespace zorv
