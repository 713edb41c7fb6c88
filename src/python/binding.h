// The module's tie to the interpreter that loaded it, which it never starts or ends itself.
#pragma once

#include <string>

#include "python/module.h"

namespace zorv {

// The file that holds the interpreter. On Windows that is a DLL of the base directory; none there raises.
std::string FindInterpreterLibrary(const std::string& base_dir);

// Confines the interpreter to the installation: no bytecode is written, and sys.path keeps only what lies
// under the base directory, followed by the extra folders.
void SetupPythonEngine(const std::string& base_dir, std::string interpreter_library,
                       const TStrings& extra_folders = {});

// Adds libpython_path(), sys_argv() and sys_path().
void AddRuntimeInfoFunctions(TPythonModule& module);

}  // namespace zorv
