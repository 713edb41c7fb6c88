// Python types whose instances each hold one C++ object.
//
//   TPythonType<TCounter>("Counter", "Counts.")
//       .Init<InitCounter>()                       // void InitCounter(TCounter&, const TArguments&)
//       .Keywords<Add>("add", "add(n: int)")       // PyRef Add(TCounter&, const TArguments&)
//       .Attribute("total", "The sum.", GetTotal)  // PyRef GetTotal(TCounter&)
//       .AddTo(module);
#pragma once

#include <deque>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "python/module.h"

namespace zorv {
namespace detail {

struct TAttribute {
  std::string name;
  std::string docstring;
  std::function<PyRef(PyObject* self)> get;
  std::function<void(PyObject* self, PyObject* value)> set;
  const char* error_prefix;
};

// All that the interpreter keeps pointers to for as long as the type lives.
struct TTypeTables {
  // Never freed: types outlive this library's statics.
  static TTypeTables& New(const char* name, const char* docstring);

  PyTypeObject* CreateType(TPythonModule& module, size_t instance_size);

  std::string name;
  std::vector<PyType_Slot> slots;
  std::vector<PyMethodDef> methods;
  std::deque<TAttribute> attributes;
  std::vector<PyGetSetDef> accessors;
};

PyRef AllocateObject(PyTypeObject* type);
void FreeObject(PyObject* object);

template <class T>
struct TInstanceLayout {
  static_assert(alignof(T) <= 8, "the interpreter aligns objects no further on 32-bit systems");
  static inline PyTypeObject* type = nullptr;
  static constexpr size_t kOffset = (sizeof(PyObject) + 7) / 8 * 8;

  // Empty only when the constructor has thrown.
  static std::optional<T>& Of(PyObject* object) {
    return *std::launder(reinterpret_cast<std::optional<T>*>(reinterpret_cast<char*>(object) + kOffset));
  }

  template <class... Arguments>
  static PyRef Create(PyTypeObject* of_type, Arguments&&... arguments) {
    PyRef object = AllocateObject(of_type);
    std::construct_at(&Of(object.Get()))->emplace(std::forward<Arguments>(arguments)...);
    return object;
  }
};

}  // namespace detail

// A new Python object around T(arguments...); __init__ is not run.
template <class T, class... Arguments>
PyRef CreateInstance(Arguments&&... arguments) {
  return detail::TInstanceLayout<T>::Create(detail::TInstanceLayout<T>::type,
                                            std::forward<Arguments>(arguments)...);
}

// The native object inside an instance of T's type or of a subclass; null for any other object.
template <class T>
T* UnwrapPyObject(PyObject* object) {
  using TLayout = detail::TInstanceLayout<T>;
  return object && PyObject_TypeCheck(object, TLayout::type) ? &*TLayout::Of(object) : nullptr;
}

// The Python object around a native one, which must have come from CreateInstance or from Python.
template <class T>
PyRef AsPyObject(T& instance) {
  return PyRef::Borrow(
      reinterpret_cast<PyObject*>(reinterpret_cast<char*>(&instance) - detail::TInstanceLayout<T>::kOffset));
}

// Declares the one Python type of T. Python's __new__ makes a default T, so every member copes with that.
// Bodies are free functions that take the T first, or member functions of T. The prefix goes before the
// errors of attributes and methods, unless a method names another.
template <class T, const char* ErrorPrefix = kNoErrorPrefix>
class TPythonType {
 public:
  TPythonType(const char* name, const char* docstring) : tables_(detail::TTypeTables::New(name, docstring)) {
    Slot(
        Py_tp_new, +[](PyTypeObject* type, PyObject*, PyObject*) {
          return Guarded<PyObject*>(kNoErrorPrefix, nullptr, [&] { return TLayout::Create(type).Release(); });
        });
    Slot(
        Py_tp_dealloc, +[](PyObject* self) {
          std::destroy_at(&TLayout::Of(self));
          detail::FreeObject(self);
        });
    // Until Init says otherwise, any arguments are accepted.
    Slot(
        Py_tp_init, +[](PyObject*, PyObject*, PyObject*) { return 0; });
  }

  // void Body(T&, const TArguments&)
  template <auto Body>
  TPythonType& Init() {
    return Slot(
        Py_tp_init, +[](PyObject* self, PyObject* positional, PyObject* keywords) {
          return EnterForStatus<Body>(self, TArguments(positional, keywords));
        });
  }

  // PyRef Body(T&, const TArguments&)
  template <auto Body>
  TPythonType& Positional(const char* name, const char* docstring) {
    tables_.methods.push_back(detail::PositionalRow<EnterMethod<Body, ErrorPrefix>>(name, docstring));
    return *this;
  }
  template <auto Body, const char* Prefix = ErrorPrefix>
  TPythonType& Keywords(const char* name, const char* docstring) {
    tables_.methods.push_back(detail::KeywordsRow<EnterMethod<Body, Prefix>>(name, docstring));
    return *this;
  }
  // A method that takes no arguments: the interpreter refuses any.
  template <auto Body>
  TPythonType& NoArguments(const char* name, const char* docstring) {
    tables_.methods.push_back(detail::NoArgumentsRow<EnterMethod<Body, ErrorPrefix>>(name, docstring));
    return *this;
  }

  // Without a setter, the attribute is read-only.
  TPythonType& Attribute(std::string name, std::string docstring, std::function<PyRef(T&)> get,
                         std::function<void(T&, PyObject*)> set = {}) {
    auto& attribute = tables_.attributes.emplace_back(
        detail::TAttribute{std::move(name),
                           std::move(docstring),
                           [get](PyObject* self) { return get(*TLayout::Of(self)); },
                           {},
                           ErrorPrefix});
    if (set) attribute.set = [set](PyObject* self, PyObject* value) { set(*TLayout::Of(self), value); };
    return *this;
  }

  // PyRef Body(T&). Without Str, str() gives the repr().
  template <auto Body>
  TPythonType& Repr() {
    return Slot(Py_tp_repr, reprfunc{Enter<Body>});
  }
  template <auto Body>
  TPythonType& Str() {
    return Slot(Py_tp_str, reprfunc{Enter<Body>});
  }

  // PyRef Body(T&, PyObject* key)
  template <auto Body>
  TPythonType& GetItem() {
    return Slot(Py_mp_subscript, binaryfunc{Enter<Body>});
  }

  // void Body(T&, PyObject* key, PyObject* value); the value is null for a deletion.
  template <auto Body>
  TPythonType& SetItem() {
    return Slot(Py_mp_ass_subscript, objobjargproc{EnterForStatus<Body>});
  }

  // PyRef Get(T&, PyObject* name) and bool Set(T&, PyObject* name, PyObject* value) are asked first about
  // every attribute. No object, or false, leaves the name to the usual look-up.
  template <auto Get, auto Set>
  TPythonType& DynamicAttributes() {
    Slot(
        Py_tp_getattro, +[](PyObject* self, PyObject* name) {
          PyObject* value = Enter<Get>(self, name);
          return value || PyErr_Occurred() ? value : PyObject_GenericGetAttr(self, name);
        });
    return Slot(
        Py_tp_setattro, +[](PyObject* self, PyObject* name, PyObject* value) {
          return Guarded(ErrorPrefix, -1, [&] {
            return value && std::invoke(Set, *TLayout::Of(self), name, value)
                       ? 0
                       : PyObject_GenericSetAttr(self, name, value);
          });
        });
  }

  // size_t Body(T&)
  template <auto Body>
  TPythonType& Length() {
    return Slot(
        Py_mp_length, +[](PyObject* self) {
          return Guarded<Py_ssize_t>(kNoErrorPrefix, -1, [&] {
            return static_cast<Py_ssize_t>(std::invoke(Body, *TLayout::Of(self)));
          });
        });
  }

  void AddTo(TPythonModule& module) {
    TLayout::type = tables_.CreateType(module, TLayout::kOffset + sizeof(std::optional<T>));
  }

 private:
  using TLayout = detail::TInstanceLayout<T>;

  template <class Function>
  TPythonType& Slot(int id, Function* function) {
    std::erase_if(tables_.slots, [&](const PyType_Slot& slot) { return slot.slot == id; });
    tables_.slots.push_back({id, reinterpret_cast<void*>(function)});
    return *this;
  }

  template <auto Body, class... Arguments>
  static PyObject* Enter(PyObject* self, Arguments... arguments) {
    return Guarded<PyObject*>(kNoErrorPrefix, nullptr,
                              [&] { return std::invoke(Body, *TLayout::Of(self), arguments...).Release(); });
  }

  template <auto Body, class... Arguments>
  static int EnterForStatus(PyObject* self, Arguments... arguments) {
    return Guarded(kNoErrorPrefix, -1,
                   [&] { return std::invoke(Body, *TLayout::Of(self), arguments...), 0; });
  }

  template <auto Body, const char* Prefix>
  static PyObject* EnterMethod(PyObject* self, PyObject* positional, PyObject* keywords) {
    return Guarded<PyObject*>(Prefix, nullptr, [&] {
      return std::invoke(Body, *TLayout::Of(self), TArguments(positional, keywords)).Release();
    });
  }

  detail::TTypeTables& tables_;
};

}  // namespace zorv
