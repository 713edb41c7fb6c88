#include "packages/editor/editor_programs.h"

#include "base/format.h"
#include "platform/launcher.h"

namespace zorv {

const TEditorProgram kVsCode{"code", "code"};
const TEditorProgram kVsCodium{"codium", "codium"};

bool StartEditorCommand(const std::string& command_line) { return StartDetached(command_line); }

bool StartEditorProgram(const std::string& program, const std::string& parameters) {
  return StartDetached(Format("\"%\" %", program, parameters));
}

}  // namespace zorv
