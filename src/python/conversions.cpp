#include "python/conversions.h"

namespace zorv {
namespace {

// The stable ABI has no datetime interface of its own.
PyRef DatetimeClass() {
  return PyRef::Own(PyObject_GetAttrString(PyRef::Own(PyImport_ImportModule("datetime")).Get(), "datetime"));
}

}  // namespace

PyRef StringToPy(std::string_view text) {
  return PyRef::Own(PyUnicode_DecodeUTF8(text.data(), std::ssize(text), "replace"));
}

PyRef BytesToPy(std::string_view bytes) {
  return PyRef::Own(PyBytes_FromStringAndSize(bytes.data(), std::ssize(bytes)));
}

PyRef IntegerToPy(int64_t number) { return PyRef::Own(PyLong_FromLongLong(number)); }
PyRef FloatToPy(double number) { return PyRef::Own(PyFloat_FromDouble(number)); }
PyRef BooleanToPy(bool flag) { return PyRef::Borrow(flag ? Py_True : Py_False); }

PyRef DateTimeToPy(TDateTime time) {
  const TCalendarTime t = time.Calendar();
  return PyRef::Own(Py_BuildValue("(iiiiiiiii)", t.year, t.month, t.day, t.hour, t.minute, t.second,
                                  time.Weekday(), time.DayOfYear(), -1));
}

PyRef DateTimeToPyDatetime(TDateTime time) {
  const TCalendarTime t = time.Calendar();
  return PyRef::Own(PyObject_CallFunction(DatetimeClass().Get(), "iiiiiii", t.year, t.month, t.day, t.hour,
                                          t.minute, t.second, t.millisecond * 1000));
}

PyRef StringArrayToPy(std::span<const std::string> texts, bool none_when_empty) {
  return texts.empty() && none_when_empty ? None() : ListToPy(texts, StringToPy);
}

PyRef Int64ArrayToPy(std::span<const int64_t> numbers, bool none_when_empty) {
  if (!std::ranges::all_of(numbers, std::in_range<int32_t, int64_t>)) throw EError("Range check error");
  return numbers.empty() && none_when_empty ? None() : ListToPy(numbers, IntegerToPy);
}

std::string StringFromPy(PyObject* object) {
  if (IsAbsent(object)) return {};
  if (!PyUnicode_Check(object)) throw EInvalidArgument("Invalid value for str argument");
  Py_ssize_t size = 0;
  if (const char* text = PyUnicode_AsUTF8AndSize(object, &size)) return {text, static_cast<size_t>(size)};
  // Lone surrogates have no UTF-8 form.
  PyErr_Clear();
  return std::string(BytesFromPy(PyRef::Own(PyUnicode_AsEncodedString(object, "utf-8", "replace")).Get()));
}

std::string_view BytesFromPy(PyObject* object) {
  char* bytes = nullptr;
  Py_ssize_t size = 0;
  CheckPython(PyBytes_AsStringAndSize(object, &bytes, &size));
  return {bytes, static_cast<size_t>(size)};
}

int32_t IntegerFromPy(PyObject* object) {
  const int64_t number = Int64FromPy(object);
  if (!std::in_range<int32_t>(number))
    throw EInvalidArgument("OverflowError: Python int too large to convert to C long");
  return static_cast<int32_t>(number);
}

int64_t Int64FromPy(PyObject* object) { return CheckPython(PyLong_AsLongLong(object)); }
double FloatFromPy(PyObject* object) { return CheckPython(PyFloat_AsDouble(object)); }
bool BooleanFromPy(PyObject* object) { return object && CheckPython(PyObject_IsTrue(object)) == 1; }

bool IsDatetime(PyObject* object) {
  return object && CheckPython(PyObject_IsInstance(object, DatetimeClass().Get())) == 1;
}

std::optional<TDateTime> DateTimeIfValid(PyObject* object) {
  const auto field = [&](const char* name) {
    return IntegerFromPy(PyRef::Own(PyObject_GetAttrString(object, name)).Get());
  };
  if (!IsDatetime(object)) return std::nullopt;
  return TDateTime::FromCalendar(
      {field("year"), field("month"), field("day"), field("hour"), field("minute"), field("second")});
}

TDateTime DateTimeFromPy(PyObject* object) {
  if (const std::optional<TDateTime> time = DateTimeIfValid(object)) return *time;
  throw EError("Value is not a datetime");
}

TDateTime DateTimeFromPyOrZero(PyObject* object) {
  return IsAbsent(object) ? TDateTime() : DateTimeFromPy(object);
}

TStrings StringArrayFromPy(PyObject* object) {
  TStrings texts;
  if (IsAbsent(object)) return texts;
  if (!IsListOrTuple(object)) throw EInvalidArgument("Invalid value for list argument");
  ForEachItem(object, [&](PyObject* item) { texts.push_back(StringFromPy(item)); });
  return texts;
}

TStrings RawUtf8ArrayFromPy(PyObject* object) {
  return StringArrayFromPy(object && PyDict_Check(object) ? PyRef::Own(PyMapping_Keys(object)).Get()
                                                          : object);
}

const std::string& WithoutNullCharacter(const std::string& text) {
  if (text.find('\0') != text.npos) throw EValueError("embedded null character");
  return text;
}

const TStrings& WithoutNullCharacter(const TStrings& texts) {
  for (const std::string& text : texts) WithoutNullCharacter(text);
  return texts;
}

std::string CStringFromPy(PyObject* object) { return WithoutNullCharacter(StringFromPy(object)); }

std::string CStringFromBytes(std::string_view bytes) { return WithoutNullCharacter(std::string(bytes)); }

TStrings CStringArrayFromPy(PyObject* object) { return WithoutNullCharacter(StringArrayFromPy(object)); }

std::vector<int64_t> Int64ArrayFromPy(PyObject* object) {
  std::vector<int64_t> numbers;
  if (IsAbsent(object)) return numbers;
  if (!PyList_Check(object)) throw EInvalidArgument("Invalid value for LdapClientEntry argument");
  ForEachItem(object, [&](PyObject* item) { numbers.push_back(IntegerFromPy(item)); });
  return numbers;
}

std::vector<std::pair<PyRef, PyRef>> DictPairs(PyObject* dict) {
  std::vector<std::pair<PyRef, PyRef>> pairs;
  if (!PyDict_CheckExact(dict)) {
    const PyRef items = PyRef::Own(PyMapping_Items(dict));
    ForEachItem(items.Get(), [&](PyObject* pair) {
      if (!PyTuple_Check(pair) || PyTuple_Size(pair) != 2) throw EPythonError("items() did not give pairs");
      pairs.emplace_back(PyRef::Borrow(PyTuple_GetItem(pair, 0)), PyRef::Borrow(PyTuple_GetItem(pair, 1)));
    });
    return pairs;
  }
  pairs.reserve(static_cast<size_t>(PyDict_Size(dict)));
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  for (Py_ssize_t position = 0; PyDict_Next(dict, &position, &key, &value);) {
    pairs.emplace_back(PyRef::Borrow(key), PyRef::Borrow(value));
  }
  return pairs;
}

std::string PyObjectStrText(PyObject* object) {
  return object ? StringFromPy(PyRef::Own(PyObject_Str(object)).Get()) : std::string();
}

std::string PyObjectReprText(PyObject* object) {
  return object ? StringFromPy(PyRef::Own(PyObject_Repr(object)).Get()) : std::string();
}

}  // namespace zorv
