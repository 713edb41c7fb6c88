// Tuples and dicts made of native values, for results and for calls into Python.
#pragma once

#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "python/json_objects.h"

namespace zorv {

// A Python object as it is, None for none; any value that a TJson can hold as VariantToPy converts it.
template <class T>
PyRef ToPy(const T& value) {
  if constexpr (std::is_convertible_v<T, PyObject*>) {
    return value ? PyRef::Borrow(value) : None();
  } else if constexpr (std::is_same_v<T, PyRef>) {
    return value ? value : None();
  } else if constexpr (requires { value.GetPyObject(); }) {
    return PyRef::Borrow(value.GetPyObject());
  } else if constexpr (std::is_convertible_v<T, std::string_view>) {
    return StringToPy(value);
  } else {
    return VariantToPy(value);
  }
}

template <class... Items>
PyRef MakeTuple(const Items&... items) {
  return PyRef::Own(PyTuple_Pack(sizeof...(Items), ToPy(items).Get()...));
}

struct TDictItem {
  template <class T>
  TDictItem(std::string_view name, const T& item) : key(StringToPy(name)), value(ToPy(item)) {}

  PyRef key;
  PyRef value;
};

// MakeDict({{"size", 3}, {"content", BytesToPy(body)}})
inline PyRef MakeDict(std::initializer_list<TDictItem> items = {}) {
  PyRef dict = PyRef::Own(PyDict_New());
  for (const auto& [key, value] : items) CheckPython(PyDict_SetItem(dict.Get(), key.Get(), value.Get()));
  return dict;
}

template <class... Arguments>
PyRef Call(PyObject* callable, const Arguments&... arguments) {
  return PyRef::Own(PyObject_CallObject(callable, MakeTuple(arguments...).Get()));
}

}  // namespace zorv
