#include "python/module.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

namespace zorv {
namespace {

// The interpreter refers to a definition until it ends, which can be after this library's statics have gone.
PyModuleDef& NewDefinition(const char* name, const char* docstring) {
  static auto& definitions = *new std::deque<PyModuleDef>();
  return definitions.emplace_back(PyModuleDef{PyModuleDef_HEAD_INIT, name, docstring, -1});
}

// The row, with the function's text signature before its docstring: inspect.signature and help() read it
// there, and the docstring shows without it. Rows and texts last as long as the definitions.
const PyMethodDef& WithTextSignature(const PyMethodDef& row, std::span<const TTextSignature> signatures) {
  const auto found = std::ranges::find_if(signatures, [&](const TTextSignature& signature) {
    return std::string_view(signature.function) == row.ml_name;
  });
  if (found == signatures.end()) return row;
  static auto& docstrings = *new std::deque<std::string>();
  static auto& rows = *new std::deque<PyMethodDef>();
  const std::string& docstring = docstrings.emplace_back(std::string(row.ml_name) + found->parameters +
                                                         "\n--\n\n" + (row.ml_doc ? row.ml_doc : ""));
  PyMethodDef& signed_row = rows.emplace_back(row);
  signed_row.ml_doc = docstring.c_str();
  return signed_row;
}

}  // namespace

TPythonModule::TPythonModule(const char* name, const char* docstring,
                             std::span<const TTextSignature> signatures)
    : module_(PyRef::Own(PyModule_Create(&NewDefinition(name, docstring)))), signatures_(signatures) {}

void TPythonModule::AddFunctions(std::span<const PyMethodDef> table) {
  const PyRef module_name = StringToPy(Name());
  for (const PyMethodDef& row : table) {
    PyMethodDef& definition = const_cast<PyMethodDef&>(WithTextSignature(row, signatures_));
    SetModuleVar(row.ml_name, PyRef::Own(PyCFunction_NewEx(&definition, module_.Get(), module_name.Get())));
  }
}

std::string TPythonModule::Name() const {
  return StringFromPy(PyRef::Own(PyModule_GetNameObject(module_.Get())).Get());
}

}  // namespace zorv
