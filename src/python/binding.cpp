#include "python/binding.h"

#include "platform/paths.h"
#include "python/object.h"

namespace zorv {
namespace {

std::string bound_library;

TPythonClass Sys() { return TPythonClass(PyRef::Own(PyImport_ImportModule("sys"))); }

PyRef LibpythonPath(const TArguments&) { return StringToPy(bound_library); }
PyRef SysArgv(const TArguments&) { return ToPy(Sys().GetAttrObject("argv")); }
PyRef SysPath(const TArguments&) { return ToPy(Sys().GetAttrObject("path")); }

}  // namespace

void SetupPythonEngine(const std::string& base_dir, std::string interpreter_library,
                       const TStrings& extra_folders) {
  bound_library = std::move(interpreter_library);
  Sys().SetAttrBoolean("dont_write_bytecode", true);

  const TPythonClass path = Sys().GetAttrObject("path");
  for (Py_ssize_t i = path.Length(); i-- > 0;) {
    const std::string folder = WithTrailingSeparator(PyObjectStrText(path.GetItem(i).GetPyObject()));
    if (!StartsWithIgnoreCase(folder, base_dir)) CheckPython(PySequence_DelItem(path.GetPyObject(), i));
  }
  for (std::string folder : extra_folders) {
    while (folder.ends_with(kPathSeparator)) folder.pop_back();
    if (!TextInList(folder, path.AsStringArray())) path.CallMethod("append", folder);
  }
}

void AddRuntimeInfoFunctions(TPythonModule& module) {
  static const PyMethodDef kFunctions[] = {
      Positional<LibpythonPath>("libpython_path",
                                "Path to Python runtime Dll/Module loaded by python module"),
      Positional<SysArgv>("sys_argv", "sys.argv arguments as seen by python module"),
      Positional<SysPath>("sys_path", "sys.path in module"),
  };
  module.AddFunctions(kFunctions);
}

}  // namespace zorv
