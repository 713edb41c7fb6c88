#include "packages/editor/sources_editor.h"

#include "base/format.h"
#include "common/base_dir.h"
#include "packages/editor/editor_programs.h"
#include "packages/templates/template_files.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/launcher.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr std::string_view kPyScripterArguments =
    R"(--PYTHONDLLPATH="{{zorv_base_dir}}" --python311 -N --project="{{zorv_sources_dir}}\ZORV\zorv.psproj" )"
    R"("{{setup_filename}}" "{{control_filename}}")";
constexpr std::string_view kDefaultPyScripterArguments =
    R"(--PYTHONDLLPATH="{{zorv_base_dir}}" -N --project="{{zorv_sources_dir}}\ZORV\zorv.psproj" )"
    R"("{{setup_filename}}" "{{control_filename}}")";
constexpr std::string_view kVsCodeCommand = R"("{{vscode}}" "{{zorv_sources_dir}}" "{{setup_filename}}")";
constexpr std::string_view kVsCodiumCommand = R"("{{vscodium}}" "{{zorv_sources_dir}}" "{{setup_filename}}")";

// Stands on both sides of each path while a template is rendered.
constexpr char kPathMark = '\1';

// Empty without a folder of programs: a relative path would run whatever the current folder holds.
std::string PyScripterPath() {
  const std::string programs = GetProgramFilesDir();
  return programs.empty() ? programs : JoinPath({programs, "PyScripter", "PyScripter.exe"});
}

// Inside double quotes, the command interpreter still acts on these characters.
std::string MarkedPath(std::string_view path) {
  if (std::ranges::any_of(path,
                          [](char c) { return c == '"' || c == '%' || (IsBlankOrControl(c) && c != ' '); })) {
    throw EError(Format("The path % cannot be passed to an editor", path));
  }
  // A backslash at the end would escape the closing quote.
  return Format("%%%%", kPathMark, path, path.ends_with('\\') ? "." : "", kPathMark);
}

// Puts each marked path in double quotes, unless the template has done so.
std::string QuoteMarkedPaths(std::string_view text) {
  std::string command_line;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (c != kPathMark || !quoted) command_line += c == kPathMark ? '"' : c;
  }
  return command_line;
}

std::string RenderCommand(std::string_view text, const std::string& sources_dir) {
  const std::pair<std::string_view, std::string> paths[] = {
      {"zorv_base_dir", GetZorvBaseDir()},
      {"zorv_sources_dir", sources_dir},
      {"setup_filename", JoinPath({sources_dir, "setup.py"})},
      {"control_filename", JoinPath({sources_dir, "ZORV", "control"})},
      {"pyscripter", PyScripterPath()},
      {"comspec", GetEnvironment("COMSPEC").value_or("")},
      {"vscode", std::string(kVsCode.installed)},
      {"vscodium", std::string(kVsCodium.installed)},
  };
  TJson context;
  for (const auto& [name, path] : paths) context.Set(name, MarkedPath(path));
  return QuoteMarkedPaths(RenderMustacheWithPartials(text, context, TEscaping::None));
}

[[noreturn]] void ThrowUnableToRun(std::string_view program, std::string_view command_line) {
  throw EError(Format("Unable to run \"%\" %", program, command_line));
}

// The programs that it starts get the installation's Python.
TEnvironmentChanges EditorVariables() {
  return {{"PYTHONPATH", GetZorvBaseDir()}, {"VIRTUAL_ENV", GetZorvBaseDir()}};
}

std::string RunPyScripter(std::string_view arguments_template, const std::string& sources_dir) {
  std::string arguments = RenderCommand(arguments_template, sources_dir);
  if (!StartEditorProgram(PyScripterPath(), arguments, EditorVariables()))
    ThrowUnableToRun(PyScripterPath(), arguments);
  return arguments;
}

std::string RunNamedEditor(const std::string& editor, const std::string& sources_dir) {
  if (SameText(editor, "pyscripter")) return RunPyScripter(kPyScripterArguments, sources_dir);
  std::string_view text = editor;
  if (TextInListIgnoreCase(editor, {"code", "vscode"})) text = kVsCodeCommand;
  if (TextInListIgnoreCase(editor, {"codium", "vscodium"})) text = kVsCodiumCommand;
  std::string command_line = RenderCommand(text, sources_dir);
  if (!StartEditorCommand(command_line, EditorVariables()))
    ThrowUnableToRun(GetEnvironment("COMSPEC").value_or(editor), command_line);
  return command_line;
}

// Reports nothing: without a named editor, the caller gets the folder whichever editor, if any, started.
void RunAnyEditor(const std::string& sources_dir) {
  if (FileExists(PyScripterPath())) {
    StartEditorProgram(PyScripterPath(), RenderCommand(kDefaultPyScripterArguments, sources_dir),
                       EditorVariables());
    return;
  }
  const std::string folder = RenderCommand("{{zorv_sources_dir}}", sources_dir);
  if (!StartDetached(Format("% %", kVsCode.on_path, folder), EditorVariables()) &&
      !StartDetached(Format("% %", kVsCodium.on_path, folder), EditorVariables())) {
    return;
  }
  // The default handler of anything but a folder might run it.
  if (FolderExists(sources_dir)) OpenWithDefaultHandler(AbsolutePath(sources_dir), EditorVariables());
}

}  // namespace

std::string OpenSourcesInEditor(const std::string& sources_dir, const std::string& editor) {
  if (!editor.empty()) return RunNamedEditor(editor, sources_dir);
  RunAnyEditor(sources_dir);
  return sources_dir;
}

}  // namespace zorv
