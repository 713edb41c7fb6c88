// Between TJson and Python objects. Callers rely on two dialects, the document's and the tree's.
#pragma once

#include <string>
#include <string_view>

#include "base/json_text.h"
#include "python/conversions.h"

namespace zorv {

// Keeps the cyclic collector from running while a large result is built: nothing in it is garbage, so the
// collector would only walk it again and again.
class TCollectorPause {
 public:
  TCollectorPause() : was_enabled_(PyGC_Disable()) {}
  TCollectorPause(const TCollectorPause&) = delete;
  TCollectorPause& operator=(const TCollectorPause&) = delete;
  ~TCollectorPause() {
    if (was_enabled_) PyGC_Enable();
  }

 private:
  const int was_enabled_;
};

// Arrays become lists, and dates the tuples of DateTimeToPy.
PyRef VariantToPy(const TJson& value);
// The same for an array or object; None for any other value.
PyRef DocVariantToPy(const TJson& document);
// As VariantToPy, but arrays become tuples.
PyRef JsonTreeToPyObject(const TJson& tree);

// Lists and tuples become arrays; dicts, and objects that have as_dict(), become objects named by str(key).
// What has no JSON form, or fails to convert, becomes its str(). Only nesting too deeply raises.
TJson PyObjectToVariant(PyObject* object);
// The same, but datetimes and subclasses of int, str and bytes become their str(), and bytes are ANSI text.
TJson PyObjectToJsonTree(PyObject* object);

inline TJson VariantFromPy(PyObject* object) { return PyObjectToVariant(object); }

// VariantToPy(ParseJson(text)) and AppendJson(out, PyObjectToVariant(object)), without the value in between.
PyRef JsonTextToPy(std::string_view text, TJsonNumbers numbers);
void AppendPyAsJson(std::string& out, PyObject* object);

}  // namespace zorv
