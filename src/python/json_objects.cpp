#include "python/json_objects.h"

#include <array>
#include <cstring>
#include <optional>

#include "base/json_reader.h"
#include "base/owners.h"
#include "platform/host.h"

namespace zorv {
namespace {

enum class TDialect { Document, Tree };

int Deeper(int depth) {
  if (depth >= kMaxJsonDepth) throw EJsonError("The value is nested too deeply, or contains itself");
  return depth + 1;
}

PyRef ToPython(const TJson& value, TDialect dialect) {
  return std::visit(
      TOverloaded{[](std::monostate) { return None(); }, [](bool flag) { return BooleanToPy(flag); },
                  [](int64_t number) { return IntegerToPy(number); },
                  [](const TBigInteger& number) {
                    return PyRef::Own(PyLong_FromString(number.digits.c_str(), nullptr, 10));
                  },
                  [](double number) { return FloatToPy(number); },
                  [](const std::string& text) { return StringToPy(text); },
                  [](TDateTime time) { return DateTimeToPy(time); },
                  [&](const TJsonArray& items) {
                    PyRef list = ListToPy(items, [&](const TJson& item) { return ToPython(item, dialect); });
                    return dialect == TDialect::Tree ? PyRef::Own(PyList_AsTuple(list.Get())) : list;
                  },
                  [&](const TJsonObject& members) {
                    PyRef dict = PyRef::Own(PyDict_New());
                    for (const auto& [name, member] : members) {
                      CheckPython(PyDict_SetItem(dict.Get(), StringToPy(name).Get(),
                                                 ToPython(member, dialect).Get()));
                    }
                    return dict;
                  }},
      value.Value());
}

TJson FromPython(PyObject* object, TDialect dialect, int depth);

// What an object converts as. The fast writer and FromPython both ask KindOf, once for each object, so that
// they cannot come to test the types in different orders.
enum class TKind { Absent, Boolean, Text, Integer, Bytes, Sequence, Mapping, Float, AsDict, Datetime, Other };

struct TKindTest {
  TKind kind;
  bool (*applies)(PyObject* object);
  std::optional<TDialect> only_in;
};

// The first that applies decides. Exact types come before as_dict, their subclasses after it, but for the
// tree's floats.
constexpr TKindTest kKindTests[] = {
    {TKind::Absent, IsAbsent, {}},
    {TKind::Boolean, [](PyObject* object) { return PyBool_Check(object) != 0; }, {}},
    {TKind::Text, [](PyObject* object) { return PyUnicode_CheckExact(object) != 0; }, {}},
    {TKind::Integer, [](PyObject* object) { return PyLong_CheckExact(object) != 0; }, {}},
    {TKind::Bytes, [](PyObject* object) { return PyBytes_CheckExact(object) != 0; }, TDialect::Tree},
    {TKind::Sequence, IsListOrTuple, {}},
    {TKind::Mapping, [](PyObject* object) { return PyDict_Check(object) != 0; }, {}},
    {TKind::Float, [](PyObject* object) { return PyFloat_CheckExact(object) != 0; }, {}},
    {TKind::Float, [](PyObject* object) { return PyFloat_Check(object) != 0; }, TDialect::Tree},
    {TKind::AsDict, [](PyObject* object) { return PyObject_HasAttrString(object, "as_dict") != 0; }, {}},
    {TKind::Float, [](PyObject* object) { return PyFloat_Check(object) != 0; }, TDialect::Document},
    {TKind::Text, [](PyObject* object) { return PyUnicode_Check(object) != 0; }, TDialect::Document},
    {TKind::Integer, [](PyObject* object) { return PyLong_Check(object) != 0; }, TDialect::Document},
    {TKind::Bytes, [](PyObject* object) { return PyBytes_Check(object) != 0; }, TDialect::Document},
    {TKind::Datetime, IsDatetime, TDialect::Document},
};

TKind KindOf(PyObject* object, TDialect dialect) {
  for (const TKindTest& test : kKindTests) {
    if ((!test.only_in || *test.only_in == dialect) && test.applies(object)) return test.kind;
  }
  return TKind::Other;
}

// The text of a key that no other key of an exact dict can have: that of an exact str. Keys of other types
// can share a text, as 1 and "1" do, and are then merged.
std::optional<std::string_view> DistinctKeyText(PyObject* key) {
  Py_ssize_t size = 0;
  const char* text = PyUnicode_CheckExact(key) ? PyUnicode_AsUTF8AndSize(key, &size) : nullptr;
  if (!text) {
    PyErr_Clear();  // a lone surrogate has no UTF-8 form
    return std::nullopt;
  }
  return std::string_view(text, static_cast<size_t>(size));
}

TJson FromDict(PyObject* dict, TDialect dialect, int depth) {
  if (!PyDict_Check(dict)) throw EInvalidArgument("as_dict() did not give a dict");
  TJsonObject members;
  members.Reserve(std::max<Py_ssize_t>(PyDict_Size(dict), 0));
  // Until the first key that may share its text, the keys are distinct texts. The items() of a subclass
  // need not be.
  bool distinct = PyDict_CheckExact(dict);
  ForEachPair(dict, [&](PyObject* key, PyObject* value) {
    const std::optional<std::string_view> text = distinct ? DistinctKeyText(key) : std::nullopt;
    if (text) {
      members.Add(std::string(*text), FromPython(value, dialect, depth));
      return;
    }
    distinct = false;
    members.Set(PyObjectStrText(key), FromPython(value, dialect, depth));
  });
  return members;
}

// The conversion of an object of a known kind, which may raise.
TJson FromKind(PyObject* object, TKind kind, TDialect dialect, int depth) {
  switch (kind) {
    case TKind::Absent: return nullptr;
    case TKind::Boolean: return object == Py_True;
    case TKind::Text: return StringFromPy(object);
    case TKind::Integer: return Int64FromPy(object);
    case TKind::Bytes:
      if (dialect == TDialect::Tree) return AnsiToUtf8(BytesFromPy(object));
      return BytesFromPy(object);
    case TKind::Sequence: {
      TJsonArray items;
      // The size of its storage: a subclass's __len__ may raise or lie.
      items.reserve(static_cast<size_t>(Py_SIZE(object)));
      ForEachItem(object, [&](PyObject* item) { items.push_back(FromPython(item, dialect, Deeper(depth))); });
      return items;
    }
    case TKind::Mapping: return FromDict(object, dialect, Deeper(depth));
    case TKind::Float: return FloatFromPy(object);
    case TKind::AsDict:
      return FromDict(PyRef::Own(PyObject_CallMethod(object, "as_dict", nullptr)).Get(), dialect,
                      Deeper(depth));
    case TKind::Datetime:
      // One may pass the type test and hold no date, as a proxy or a subclass can.
      if (const std::optional<TDateTime> time = DateTimeIfValid(object)) return *time;
      break;
    case TKind::Other: break;
  }
  return PyObjectStrText(object);
}

// An object that fails to convert, its type tests included, stands as its str(). A proxy to a peer that has
// gone raises from every attribute that it is asked for.
TJson FromPython(PyObject* object, TDialect dialect, int depth) {
  try {
    return FromKind(object, KindOf(object, dialect), dialect, depth);
  } catch (const EPythonError&) {
    return PyObjectStrText(object);
  }
}

class TPythonBuilder {
 public:
  explicit TPythonBuilder(TJsonNumbers numbers) : numbers_(numbers) {}

  void Null() { stack_.push_back(None()); }
  void Boolean(bool flag) { stack_.push_back(BooleanToPy(flag)); }
  void String(std::string_view text) { stack_.push_back(StringToPy(text)); }

  void Number(std::string_view text) {
    const std::optional<int64_t> integer = ParseInt64(text);
    stack_.push_back(integer ? IntegerToPy(*integer) : VariantToPy(JsonNumberFromText(text, numbers_)));
  }

  // Records repeat their names. Sharing one str for each saves making it, hashing it and keeping it. Where
  // the names seldom repeat, as in one large object, looking them up would only cost, so that stops.
  void Name(std::string_view text) {
    if (misses_ > kNamesToTry && misses_ > 4 * hits_) {
      stack_.push_back(StringToPy(text));
      return;
    }
    auto& [known_text, name] = recent_names_[NameSlot(text)];
    if (name && known_text == text) {
      ++hits_;
    } else {
      ++misses_;
      name = StringToPy(text);
      known_text = text;
    }
    stack_.push_back(name);
  }

  void Array(size_t count) {
    PyRef list = PyRef::Own(PyList_New(static_cast<Py_ssize_t>(count)));
    Py_ssize_t index = 0;
    for (PyRef& item : std::span(stack_).last(count)) PyList_SetItem(list.Get(), index++, item.Release());
    Replace(count, std::move(list));
  }

  void Object(size_t count) {
    PyRef dict = PyRef::Own(PyDict_New());
    for (auto pair = stack_.end() - 2 * count; pair != stack_.end(); pair += 2) {
      // Moved out, both are released while they are still in the processor's cache.
      const PyRef name = std::move(pair[0]), value = std::move(pair[1]);
      CheckPython(PyDict_SetItem(dict.Get(), name.Get(), value.Get()));
    }
    Replace(2 * count, std::move(dict));
  }

  PyRef TakeResult() { return std::move(stack_.back()); }

 private:
  void Replace(size_t count, PyRef container) {
    stack_.resize(stack_.size() - count);
    stack_.push_back(std::move(container));
  }

  static constexpr int kNameSlotBits = 7;
  static constexpr size_t kNamesToTry = 1024;

  // A hash of a name's ends and length: enough to spread the names of records.
  static size_t NameSlot(std::string_view text) {
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15;
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, text.data(), std::min<size_t>(text.size(), sizeof head));
    if (text.size() > sizeof tail) std::memcpy(&tail, text.data() + text.size() - sizeof tail, sizeof tail);
    return static_cast<size_t>(((head * kGolden ^ tail ^ text.size()) * kGolden) >> (64 - kNameSlotBits));
  }

  TJsonNumbers numbers_;
  std::vector<PyRef> stack_;
  std::array<std::pair<std::string_view, PyRef>, size_t{1} << kNameSlotBits> recent_names_;
  size_t hits_ = 0, misses_ = 0;
};

// Writes the common types straight to text, and leaves every other kind to FromKind, with the same fallback
// as FromPython.
struct TPythonWriter {
  void Write(PyObject* object, int depth) {
    const size_t start = out.size();
    try {
      const TKind kind = KindOf(object, TDialect::Document);
      if (WriteDirectly(object, kind, depth)) return;
      out.resize(start);
      AppendJson(out, FromKind(object, kind, TDialect::Document, depth));
    } catch (const EPythonError&) {
      out.resize(start);
      AppendJsonString(out, PyObjectStrText(object));
    }
  }

  bool WriteDirectly(PyObject* object, TKind kind, int depth) {
    switch (kind) {
      case TKind::Text: return WriteString(object);
      case TKind::Integer: {
        int overflow = 0;
        AppendJsonInteger(out, PyLong_AsLongLongAndOverflow(object, &overflow));
        return overflow == 0;
      }
      // Only an exact dict is sure to have distinct keys.
      case TKind::Mapping: return PyDict_CheckExact(object) && WriteDict(object, Deeper(depth));
      case TKind::Sequence:
        out += '[';
        ForEachItem(object, [&](PyObject* item) {
          Write(item, Deeper(depth));
          out += ',';
        });
        Close(']');
        return true;
      default: return false;
    }
  }

  bool WriteString(PyObject* object) {
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(object, &size);
    if (text) {
      AppendJsonString(out, {text, static_cast<size_t>(size)});
    } else {
      PyErr_Clear();
    }
    return text != nullptr;
  }

  // A key that may share its text with another leaves the whole dict to FromKind, which merges them. The keys
  // are looked at first, so that no value is converted twice.
  bool WriteDict(PyObject* dict, int depth) {
    const std::vector<std::pair<PyRef, PyRef>> pairs = DictPairs(dict);
    std::vector<std::string_view> names;
    names.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
      const std::optional<std::string_view> text = DistinctKeyText(key.Get());
      if (!text) return false;
      names.push_back(*text);
    }
    out += '{';
    for (size_t i = 0; i < pairs.size(); ++i) {
      AppendJsonString(out, names[i]);
      out += ':';
      Write(pairs[i].second.Get(), depth);
      out += ',';
    }
    Close('}');
    return true;
  }

  void Close(char bracket) {
    if (out.back() == ',') out.pop_back();
    out += bracket;
  }

  std::string& out;
};

}  // namespace

PyRef VariantToPy(const TJson& value) { return ToPython(value, TDialect::Document); }

PyRef DocVariantToPy(const TJson& document) {
  return document.IsArray() || document.IsObject() ? VariantToPy(document) : None();
}

PyRef JsonTreeToPyObject(const TJson& tree) { return ToPython(tree, TDialect::Tree); }

TJson PyObjectToVariant(PyObject* object) { return FromPython(object, TDialect::Document, 0); }
TJson PyObjectToJsonTree(PyObject* object) { return FromPython(object, TDialect::Tree, 0); }

PyRef JsonTextToPy(std::string_view text, TJsonNumbers numbers) {
  const TCollectorPause pause;
  TPythonBuilder builder(numbers);
  ReadJson(text, builder);
  return builder.TakeResult();
}

void AppendPyAsJson(std::string& out, PyObject* object) { TPythonWriter{out}.Write(object, 0); }

}  // namespace zorv
