// What differs between the systems in starting an editor.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace zorv {

struct TEditorProgram {
  std::string_view installed;  // for the template of a named editor
  std::string_view on_path;
};

extern const TEditorProgram kVsCode;
extern const TEditorProgram kVsCodium;

// Windows runs it with raised rights in the command interpreter; Linux starts it as it is, without a shell.
bool StartEditorCommand(const std::string& command_line, const TEnvironmentChanges& variables);

// Windows starts it with raised rights.
bool StartEditorProgram(const std::string& program, const std::string& parameters,
                        const TEnvironmentChanges& variables);

}  // namespace zorv
