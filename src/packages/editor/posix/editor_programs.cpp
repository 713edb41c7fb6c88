#include "packages/editor/editor_programs.h"

#include "base/format.h"
#include "platform/launcher.h"

namespace zorv {

const TEditorProgram kVsCode{"code", "code"};
const TEditorProgram kVsCodium{"codium", "codium"};

bool StartEditorCommand(const std::string& command_line, const TEnvironmentChanges& variables) {
  return StartDetached(command_line, variables);
}

bool StartEditorProgram(const std::string& program, const std::string& parameters,
                        const TEnvironmentChanges& variables) {
  return StartDetached(Format("\"%\" %", program, parameters), variables);
}

}  // namespace zorv
