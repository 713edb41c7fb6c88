#include "packages/editor/editor_programs.h"

#include "base/format.h"
#include "platform/child_process.h"
#include "platform/host.h"

namespace zorv {

const TEditorProgram kVsCode{R"(C:\Program Files\Microsoft VS Code\bin\Code.cmd)", "code.cmd"};
const TEditorProgram kVsCodium{R"(C:\Program Files\VSCodium\bin\codium.cmd)", "codium.cmd"};

bool StartEditorCommand(const std::string& command_line, const TEnvironmentChanges& variables) {
  return ShellExecuteRunAs(GetEnvironment("COMSPEC").value_or(""), Format("/C \"%\"", command_line), true,
                           variables);
}

bool StartEditorProgram(const std::string& program, const std::string& parameters,
                        const TEnvironmentChanges& variables) {
  return ShellExecuteRunAs(program, parameters, false, variables);
}

}  // namespace zorv
