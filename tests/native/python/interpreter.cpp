#include "interpreter.h"

// The interpreter never frees all that it holds.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace zorv {
namespace {

PyRef Run(const std::string& source, int mode) {
  if (!Py_IsInitialized()) Py_InitializeEx(0);
  PyObject* globals = PyModule_GetDict(PyImport_AddModule("__main__"));
  const PyRef code = PyRef::Own(Py_CompileString(source.c_str(), "<test>", mode));
  return PyRef::Own(PyEval_EvalCode(code.Get(), globals, globals));
}

}  // namespace

TPythonClass Eval(const std::string& expression) { return TPythonClass(Run(expression, Py_eval_input)); }
void Exec(const std::string& statements) { Run(statements, Py_file_input); }

}  // namespace zorv
