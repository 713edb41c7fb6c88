// Everything in python/ and module/ needs the interpreter lock, unless it says otherwise.
#pragma once

// The stable ABI of 3.11: one binary serves that interpreter and the later ones.
#define Py_LIMITED_API 0x030B0000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace zorv {

// Raises the interpreter's pending exception as EPythonError.
[[noreturn]] void ThrowPythonError();

// An owned reference to a Python object, or none. A plain PyObject* is always borrowed.
class PyRef {
 public:
  PyRef() = default;
  PyRef(const PyRef& other) : object_(other.object_) { Py_XINCREF(object_); }
  PyRef(PyRef&& other) noexcept : object_(other.Release()) {}
  PyRef& operator=(PyRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~PyRef() { Py_XDECREF(object_); }

  // Takes over the result of a call that gives a new reference, and raises its error when it failed.
  static PyRef Own(PyObject* object) {
    if (!object) ThrowPythonError();
    return PyRef(object);
  }
  static PyRef OwnOrNull(PyObject* object) { return PyRef(object); }
  static PyRef Borrow(PyObject* object) {
    Py_XINCREF(object);
    return PyRef(object);
  }

  PyObject* Get() const { return object_; }
  PyObject* Release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit PyRef(PyObject* object) : object_(object) {}

  PyObject* object_ = nullptr;
};

inline PyRef None() { return PyRef::Borrow(Py_None); }

// An optional argument that was left out, or given as None.
inline bool IsAbsent(PyObject* object) { return object == nullptr || object == Py_None; }

// Passes on the result of a call that answers -1 when it fails.
template <class Number>
Number CheckPython(Number result) {
  if (result == Number(-1) && PyErr_Occurred()) ThrowPythonError();
  return result;
}

}  // namespace zorv
