#include "base/expression/expression.h"
#include "base/format.h"
#include "base/identifier_case.h"
#include "base/regex.h"
#include "common/names.h"
#include "module/functions.h"
#include "platform/paths.h"

namespace zorv::py {
namespace {

TJson VariableFromPy(PyObject* value) {
  if (PyFloat_Check(value)) return FloatFromPy(value);
  if (PyBool_Check(value)) return BooleanFromPy(value);
  if (PyLong_Check(value)) return Int64FromPy(value);
  if (PyUnicode_Check(value)) return StringFromPy(value);
  return PyBytes_Check(value) ? BytesFromPy(value) : "<error>";
}

std::optional<TJson> FindVariable(PyObject* variables, std::string_view name) {
  if (!variables || !PyDict_Check(variables)) return std::nullopt;
  PyObject* found = PyDict_GetItem(variables, StringToPy(name).Get());
  if (found) return VariableFromPy(found);
  std::optional<TJson> in_other_case;
  ForEachPair(variables, [&](PyObject* key, PyObject* value) {
    if (!in_other_case && PyUnicode_Check(key) && SameText(StringFromPy(key), name))
      in_other_case = VariableFromPy(value);
  });
  return in_other_case;
}

}  // namespace

PyRef Snakecase(const TArguments& call) {
  std::string text;
  call.Parse("s:snakecase(s:str)->str", text);
  return StringToPy(SnakeCase(text));
}

PyRef MakeValidPackageName(const TArguments& call) {
  std::string text;
  call.Parse("s:make_valid_package_name(s:str)->str", text);
  return StringToPy(zorv::MakeValidPackageName(text));
}

PyRef RemoveAccents(const TArguments& call) {
  std::string text;
  call.Parse("s:remove_accents(s:str)->str", text);
  return StringToPy(zorv::RemoveAccents(text));
}

PyRef IsSafeFilename(const TArguments& call) {
  std::string name;
  call.Parse("s:is_safe_filename(s:str)->bool", name);
  return BooleanToPy(zorv::IsSafeFilename(name));
}

PyRef Kb(const TArguments& call) {
  int64_t size = 0;
  bool no_space = false;
  call.Parse("L|p:kb(size:int, nospace:bool=false)->str\r\nConvert a size to a human readable value",
             {"size", "nospace"}, size, no_space);
  return StringToPy(SizeToText(size, no_space));
}

PyRef Evaluate(const TArguments& call) {
  std::string expression;
  PyObject* variables = nullptr;
  call.Parse("s|O:evaluate(expression:str, vars:dict=None)->Any[None,int,str,bool,float]",
             {"expression", "vars"}, expression, variables);
  return VariantToPy(
      EvaluateExpression(expression, [&](auto name) { return FindVariable(variables, name); }));
}

PyRef ReFind(const TArguments& call) {
  std::string pattern, text;
  call.Parse("ss:re_find(pattern:str, astring:str)->List[str]", {"pattern", "astring"}, pattern, text);
  const std::optional<TStrings> groups = TRegex(pattern).Find(text);
  return groups ? StringArrayToPy(*groups) : None();
}

PyRef ReMatch(const TArguments& call) {
  std::string pattern, text;
  call.Parse("ss:re_match(pattern:str, astring:str)->bool", {"pattern", "astring"}, pattern, text);
  return BooleanToPy(TRegex(pattern).IsFoundIn(text));
}

}  // namespace zorv::py
