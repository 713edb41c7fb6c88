#include "python/module.h"

#include <deque>

namespace zorv {
namespace {

// The interpreter refers to a definition until it ends, which can be after this library's statics have gone.
PyModuleDef& NewDefinition(const char* name, const char* docstring) {
  static auto& definitions = *new std::deque<PyModuleDef>();
  return definitions.emplace_back(PyModuleDef{PyModuleDef_HEAD_INIT, name, docstring, -1});
}

}  // namespace

TPythonModule::TPythonModule(const char* name, const char* docstring)
    : module_(PyRef::Own(PyModule_Create(&NewDefinition(name, docstring)))) {}

void TPythonModule::AddFunctions(std::span<const PyMethodDef> table) {
  const PyRef module_name = StringToPy(Name());
  for (const PyMethodDef& row : table) {
    SetModuleVar(row.ml_name, PyRef::Own(PyCFunction_NewEx(const_cast<PyMethodDef*>(&row), module_.Get(),
                                                           module_name.Get())));
  }
}

std::string TPythonModule::Name() const {
  return StringFromPy(PyRef::Own(PyModule_GetNameObject(module_.Get())).Get());
}

}  // namespace zorv
