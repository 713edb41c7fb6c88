#include "python/errors.h"

#include <cxxabi.h>

#include "base/format.h"

namespace zorv {
namespace {

// Cannot fail, so that describing one error never raises another.
std::string Describe(PyObject* new_text) {
  const PyRef text = PyRef::OwnOrNull(new_text);
  const char* bytes = text ? PyUnicode_AsUTF8AndSize(text.Get(), nullptr) : nullptr;
  PyErr_Clear();
  return bytes ? bytes : "";
}

void SetError(PyObject* exception_class, std::string_view message) {
  PyErr_Clear();
  const PyRef text = PyRef::OwnOrNull(PyUnicode_DecodeUTF8(message.data(), std::ssize(message), "replace"));
  if (text) PyErr_SetObject(exception_class, text.Get());
}

}  // namespace

void ThrowPythonError() {
  PyObject* parts[3] = {};
  PyErr_Fetch(&parts[0], &parts[1], &parts[2]);
  if (!parts[0]) throw EPythonError("A call into Python failed without an exception");
  PyErr_NormalizeException(&parts[0], &parts[1], &parts[2]);
  const PyRef type = PyRef::OwnOrNull(parts[0]);
  const PyRef value = PyRef::OwnOrNull(parts[1]);
  const PyRef traceback = PyRef::OwnOrNull(parts[2]);
  const std::string name = Describe(PyObject_GetAttrString(type.Get(), "__name__"));
  throw EPythonError(Format("%: %", name, Describe(PyObject_Str(value.Get()))));
}

void RaiseInPython(PyObject* exception_class, std::string_view message) {
  SetError(exception_class, message);
  throw EPendingException();
}

void SetPythonError(const char* prefix, PyObject* exception_class) {
  try {
    throw;
  } catch (const abi::__forced_unwind&) {
    throw;  // The interpreter is shutting down, and ends a daemon thread that asks for the lock.
  } catch (const EPendingException&) {
  } catch (const EValueError& error) {
    SetError(PyExc_ValueError, error.what());
  } catch (const std::bad_alloc&) {
    SetError(exception_class, Format("%Out of memory", prefix));
  } catch (const std::exception& error) {
    SetError(exception_class, Format("%%", prefix, error.what()));
  } catch (...) {
    SetError(exception_class, Format("%Unknown error", prefix));
  }
}

}  // namespace zorv
