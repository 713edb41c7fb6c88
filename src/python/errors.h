// How errors cross between C++ and Python. The exception classes hold texts only, so that they can travel
// through code that runs without the interpreter lock.
#pragma once

#include <string>
#include <string_view>

#include "base/errors.h"
#include "python/reference.h"

namespace zorv {

// A Python exception, taken out of the interpreter: "<class>: <message>".
class EPythonError : public EError {
 public:
  using EError::EError;
};

// A Python value of the wrong type.
class EInvalidArgument : public EPythonError {
 public:
  using EPythonError::EPythonError;
};

// Reaches Python as ValueError, where all others become Exception.
class EValueError : public EError {
 public:
  using EError::EError;
};

// Ends the call and leaves the interpreter's pending exception as it is. No std::exception, so that handlers
// on the way do not reword it.
struct EPendingException {};

// Ends the call with an exception of a class of the caller's choice, such as PyExc_KeyError.
[[noreturn]] void RaiseInPython(PyObject* exception_class, std::string_view message);

// Inside a catch block: makes the caught error the interpreter's pending exception.
void SetPythonError(const char* prefix = "", PyObject* exception_class = PyExc_Exception);

// The border around all that the interpreter calls: no C++ error passes it.
template <class Result, class Work>
Result Guarded(const char* error_prefix, Result failure, Work work) {
  try {
    return work();
  } catch (...) {
    SetPythonError(error_prefix);
    return failure;
  }
}

}  // namespace zorv
