#pragma once

#include <string>

namespace zorv {

// Opens a package's sources folder, without waiting. The editor is "pyscripter", "code", "vscode", "codium",
// "vscodium" or a template of a command line; the result is then that command line. Without an editor, the
// first one found opens, and the result is the folder. Raises when none starts.
std::string OpenSourcesInEditor(const std::string& sources_dir, const std::string& editor);

}  // namespace zorv
