// A Python module is a name, a docstring and a table of functions.
#pragma once

#include <span>
#include <string>

#include "python/arguments.h"
#include "python/containers.h"

namespace zorv {

// What every Python function is on the C++ side. Whatever it throws becomes the Python exception.
using TFunction = PyRef(const TArguments& call);

inline constexpr char kNoErrorPrefix[] = "";

namespace detail {

// A table row for Entry(self, positional, keywords), which guards itself.
template <auto Entry>
PyMethodDef PositionalRow(const char* name, const char* docstring) {
  return {name, [](PyObject* self, PyObject* positional) { return Entry(self, positional, nullptr); },
          METH_VARARGS, docstring};
}

template <auto Entry>
PyMethodDef KeywordsRow(const char* name, const char* docstring) {
  return {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Entry)),
          METH_VARARGS | METH_KEYWORDS, docstring};
}

// A table row for Entry(self, (), nullptr). The interpreter itself refuses any argument.
template <auto Entry>
PyMethodDef NoArgumentsRow(const char* name, const char* docstring) {
  return {name,
          [](PyObject* self, PyObject*) {
            const PyRef nothing = PyRef::OwnOrNull(PyTuple_New(0));
            return nothing ? Entry(self, nothing.Get(), nullptr) : nullptr;
          },
          METH_NOARGS, docstring};
}

template <TFunction* Body, const char* ErrorPrefix>
PyObject* EnterFunction(PyObject*, PyObject* positional, PyObject* keywords) {
  return Guarded<PyObject*>(ErrorPrefix, nullptr, [&] { return Body({positional, keywords}).Release(); });
}

}  // namespace detail

// The rows of a function table, for a function without keyword arguments and for one with them.
template <TFunction* Body, const char* ErrorPrefix = kNoErrorPrefix>
PyMethodDef Positional(const char* name, const char* docstring) {
  return detail::PositionalRow<detail::EnterFunction<Body, ErrorPrefix>>(name, docstring);
}

template <TFunction* Body, const char* ErrorPrefix = kNoErrorPrefix>
PyMethodDef Keywords(const char* name, const char* docstring) {
  return detail::KeywordsRow<detail::EnterFunction<Body, ErrorPrefix>>(name, docstring);
}

// The row of a function that takes no arguments.
template <TFunction* Body, const char* ErrorPrefix = kNoErrorPrefix>
PyMethodDef NoArguments(const char* name, const char* docstring) {
  return detail::NoArgumentsRow<detail::EnterFunction<Body, ErrorPrefix>>(name, docstring);
}

// A function's parameters as the interpreter reads them from the start of its docstring, such as "(a, b=1)".
struct TTextSignature {
  const char* function;
  const char* parameters;
};

class TPythonModule {
 public:
  // The signatures are those of the functions that AddFunctions will add.
  TPythonModule(const char* name, const char* docstring, std::span<const TTextSignature> signatures = {});

  // The interpreter keeps pointers into the table, which must therefore be static.
  void AddFunctions(std::span<const PyMethodDef> table);

  template <class T>
  void SetModuleVar(const std::string& name, const T& value) {
    CheckPython(PyObject_SetAttrString(module_.Get(), name.c_str(), ToPy(value).Get()));
  }

  std::string Name() const;
  PyObject* GetPyObject() const { return module_.Get(); }

 private:
  PyRef module_;
  std::span<const TTextSignature> signatures_;
};

}  // namespace zorv
