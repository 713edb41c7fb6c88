// Texts, numbers, dates and lists of them, to and from Python. Documents are in json_objects.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date_time.h"
#include "base/text.h"
#include "python/errors.h"

namespace zorv {

// What is not UTF-8 becomes U+FFFD.
PyRef StringToPy(std::string_view text);
PyRef BytesToPy(std::string_view bytes);
PyRef IntegerToPy(int64_t number);
PyRef FloatToPy(double number);
PyRef BooleanToPy(bool flag);
// The nine items of time.struct_time, as a plain tuple.
PyRef DateTimeToPy(TDateTime time);
// A datetime.datetime without a zone.
PyRef DateTimeToPyDatetime(TDateTime time);
PyRef StringArrayToPy(std::span<const std::string> texts, bool none_when_empty = false);
// Every number must fit 32 bits.
PyRef Int64ArrayToPy(std::span<const int64_t> numbers, bool none_when_empty = false);

// A list of convert(item) for each item.
template <class Items, class Convert>
PyRef ListToPy(const Items& items, Convert convert) {
  PyRef list = PyRef::Own(PyList_New(0));
  for (const auto& item : items) CheckPython(PyList_Append(list.Get(), convert(item).Get()));
  return list;
}

// A str's text. None, or no object, is the empty text; anything else raises EInvalidArgument.
std::string StringFromPy(PyObject* object);
// The content of a bytes object, valid for as long as that lives.
std::string_view BytesFromPy(PyObject* object);
int32_t IntegerFromPy(PyObject* object);
int64_t Int64FromPy(PyObject* object);
double FloatFromPy(PyObject* object);
bool BooleanFromPy(PyObject* object);
bool IsDatetime(PyObject* object);
// To the second, whatever the zone. DateTimeFromPy raises for anything else, DateTimeIfValid answers none.
TDateTime DateTimeFromPy(PyObject* object);
std::optional<TDateTime> DateTimeIfValid(PyObject* object);
TDateTime DateTimeFromPyOrZero(PyObject* object);
// The texts of a list or tuple; none for None.
TStrings StringArrayFromPy(PyObject* object);
// The same, or the keys of a dict.
TStrings RawUtf8ArrayFromPy(PyObject* object);
// For texts that become paths or C strings, which the system would read only up to a null character: one
// that holds it raises ValueError, as the interpreter's own argument parser does.
const std::string& WithoutNullCharacter(const std::string& text);
const TStrings& WithoutNullCharacter(const TStrings& texts);
std::string CStringFromPy(PyObject* object);
// The bytes of a buffer argument, such as a name given as "s*".
std::string CStringFromBytes(std::string_view bytes);
TStrings CStringArrayFromPy(PyObject* object);
std::vector<int64_t> Int64ArrayFromPy(PyObject* object);

// The texts of str() and repr(); no object gives the empty text.
std::string PyObjectStrText(PyObject* object);
std::string PyObjectReprText(PyObject* object);

inline bool IsListOrTuple(PyObject* object) { return PyList_Check(object) || PyTuple_Check(object); }

// These two keep what they hand out alive, so the visitor may run Python code that changes the container.
template <class Visit>
void ForEachItem(PyObject* list_or_tuple, Visit visit) {
  const auto item_at = PyList_Check(list_or_tuple) ? PyList_GetItem : PyTuple_GetItem;
  for (Py_ssize_t i = 0; i < Py_SIZE(list_or_tuple); ++i)
    visit(PyRef::Borrow(item_at(list_or_tuple, i)).Get());
}

// A dict's (key, value) pairs as they stand, in its iteration order: a subclass, such as an OrderedDict after
// move_to_end, can keep its items in an order other than that of its storage.
std::vector<std::pair<PyRef, PyRef>> DictPairs(PyObject* dict);

// Visits the pairs as they stood when it began, so the visitor may change the dict.
template <class Visit>
void ForEachPair(PyObject* dict, Visit visit) {
  for (const auto& [key, value] : DictPairs(dict)) visit(key.Get(), value.Get());
}

}  // namespace zorv
