#include "base/format.h"
#include "module/functions.h"

namespace zorv::py {
namespace {

// The columnar form of records that share their fields:
// {"fieldCount":2,"rowCount":2,"values":["a","b",1,"x",2,"y"]}
constexpr std::string_view kColumnarStart = R"({"fieldCount":)";

PyRef RecordsFromColumns(const TJson& columns) {
  const std::span<const TJson> values = columns["values"].Items();
  const auto available = static_cast<int64_t>(values.size());
  const int64_t field_count = columns["fieldCount"].AsInteger().value_or(0);
  if (field_count <= 0 || field_count > available)
    throw EJsonError(Format("invalid fieldCount %", field_count));
  const int64_t rows_present = (available - 1) / field_count;  // a row that is cut short counts
  const int64_t row_count =
      columns["rowCount"].IsNull() ? rows_present : columns["rowCount"].AsInteger().value_or(-1);
  if (row_count < 0) throw EJsonError("invalid rowCount");
  if (row_count >= available / field_count) throw EJsonError(Format("too few values for % rows", row_count));

  std::vector<PyRef> names;
  auto value = values.begin();
  for (; std::ssize(names) < field_count; ++value) {
    if (!value->IsString()) throw EJsonError("a field name is not a string");
    names.push_back(VariantToPy(*value));
  }
  PyRef records = PyRef::Own(PyList_New(0));
  for (int64_t row = 0; row < row_count; ++row) {
    const PyRef record = MakeDict();
    for (const PyRef& name : names)
      CheckPython(PyDict_SetItem(record.Get(), name.Get(), VariantToPy(*value++).Get()));
    CheckPython(PyList_Append(records.Get(), record.Get()));
  }
  return records;
}

void AppendRecord(std::string& text, PyObject* record, size_t index, const TStrings& names) {
  const auto unexpected = [&] {
    return EJsonError(Format("jsonresultsdumps: Value[%] not expected object", index));
  };
  if (!PyDict_Check(record) || PyDict_Size(record) != std::ssize(names)) throw unexpected();
  auto name = names.begin();
  ForEachPair(record, [&](PyObject* key, PyObject* value) {
    // An as_dict() or __str__() of a value can change the record under way.
    if (name == names.end()) throw unexpected();
    if (const std::string field = StringFromPy(key); field != *name) {
      throw EJsonError(Format("jsonresultsdumps: Value[%] field=% expected=%", index, field, *name));
    }
    ++name;
    AppendPyAsJson(text, value);
    text += ',';
  });
  if (name != names.end()) throw unexpected();
}

std::string ColumnsFromRecords(PyObject* list) {
  const PyRef records = PyRef::Own(PyList_AsTuple(list));
  PyObject* first = PyTuple_GetItem(records.Get(), 0);
  const TStrings names = PyDict_Check(first) ? RawUtf8ArrayFromPy(first) : TStrings();
  if (names.empty()) throw EJsonError("jsonresultsdumps: Value[0] is not an object");

  std::string text =
      Format(R"(%%,"rowCount":%,"values":[)", kColumnarStart, names.size(), PyTuple_Size(records.Get()));
  for (const std::string& name : names) {
    AppendJsonString(text, name);
    text += ',';
  }
  size_t index = 0;
  ForEachItem(records.Get(), [&](PyObject* record) { AppendRecord(text, record, index++, names); });
  text.back() = ']';
  return text + '}';
}

}  // namespace

PyRef Zorvjsonloads(const TArguments& call) {
  TBuffer json;
  call.Parse("s*:zorvjsonloads(json:str) -> [dict,list]", json);
  PyRef value = JsonTextToPy(UpToZero(json.Bytes()), TJsonNumbers::FixedPoint);
  if (!PyDict_Check(value.Get()) && !PyList_Check(value.Get()))
    throw EJsonError("not a JSON object or array");
  return value;
}

PyRef Zorvjsondumps(const TArguments& call) {
  PyObject* data = nullptr;
  call.Parse("O:zorvjsondumps(data:[dict,list])->str", data);
  std::string text;
  AppendPyAsJson(text, data);
  return StringToPy(text);
}

PyRef Jsonresultsloads(const TArguments& call) {
  TBuffer json;
  call.Parse("s*:jsonresultsloads(json:str) -> list[dict]", json);
  const std::string_view text = TrimLeft(UpToZero(json.Bytes()));
  if (!text.starts_with(kColumnarStart)) return None();
  const TJson columns = ParseJson(text);
  return columns["values"].IsArray() ? RecordsFromColumns(columns) : None();
}

PyRef Jsonresultsdumps(const TArguments& call) {
  PyObject* data = nullptr;
  call.Parse("O:jsonresultsdumps(data:list[dict])->str", data);
  if (!PyList_Check(data)) return StringToPy("");
  return StringToPy(PyList_Size(data) == 0 ? "[]" : ColumnsFromRecords(data));
}

}  // namespace zorv::py
