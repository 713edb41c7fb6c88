// The attributes of pyldap's types are rows of tables: a name, a field of a native record and a docstring.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <span>

#include "directory/ldap/named_enum.h"
#include "python/type.h"

namespace zorv::pyldap {

inline constexpr char kMemberErrorPrefix[] = "Exception occured: ";

template <class T>
using TLdapType = TPythonType<T, kMemberErrorPrefix>;

[[noreturn]] inline void ThrowRangeError() { throw EError("Range check error"); }

// The enumerator at that position.
template <class Enum>
Enum FromOrdinal(int64_t ordinal) {
  if (ordinal < 0 || ordinal >= std::ssize(EnumeratorsOf<Enum>())) ThrowRangeError();
  return Enum{EnumeratorsOf<Enum>()[static_cast<size_t>(ordinal)].value};
}

// A docstring out of a parse format.
inline const char* CallForm(const char* format) { return std::strchr(format, ':') + 1; }

// Bytes as a str, and back without loss.
PyRef BinaryTextToPy(std::string_view bytes);
std::string BinaryTextFromPy(PyObject* object);

template <class T>
PyRef FieldToPy(const T& field) {
  if constexpr (std::is_same_v<T, TSecret>) {
    return StringToPy(field.Reveal());
  } else if constexpr (std::is_same_v<T, TDateTime>) {
    return DateTimeToPyDatetime(field);
  } else if constexpr (std::is_enum_v<T>) {
    return IntegerToPy(field);
  } else if constexpr (requires { field.Ordinals(); }) {
    return Int64ArrayToPy(field.Ordinals());
  } else {
    return ToPy(field);
  }
}

// A value that does not convert leaves the field as it is.
template <class T>
void FieldFromPy(PyObject* value, T& field) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, TSecret>) {
    field = T(StringFromPy(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    field = BooleanFromPy(value);
  } else if constexpr (std::is_integral_v<T>) {
    const int32_t number = IntegerFromPy(value);
    if (!std::in_range<T>(number)) ThrowRangeError();
    field = static_cast<T>(number);
  } else if constexpr (std::is_enum_v<T>) {
    field = T{static_cast<uint8_t>(IntegerFromPy(value))};
  } else if constexpr (std::is_same_v<T, TDateTime>) {
    field = DateTimeFromPy(value);
  } else if constexpr (std::is_same_v<T, TStrings>) {
    field = RawUtf8ArrayFromPy(value);
  } else if (PyList_Check(value)) {
    field = T::FromOrdinals(Int64ArrayFromPy(value));
  }
}

// For a field that becomes a path, a host or a C string, which would be cut at a null character.
template <class T>
void CTextFromPy(PyObject* value, T& field) {
  field = T(CStringFromPy(value));
}

template <class Record>
struct TMember {
  using TGet = std::function<PyRef(Record&)>;
  using TSet = std::function<void(Record&, PyObject*)>;

  TMember(const char* name, const char* docstring, TGet get, TSet set = {})
      : name(name), docstring(docstring), get(std::move(get)), set(std::move(set)) {}

  template <class Field, class Owner>
  TMember(const char* name, Field Owner::*field, const char* docstring = "",
          std::type_identity_t<void (*)(PyObject*, Field&)> from_py = FieldFromPy<Field>)
      : TMember(
            name, docstring, [field](Record& record) { return FieldToPy(record.*field); },
            [field, from_py](Record& record, PyObject* value) { from_py(value, record.*field); }) {}

  const char* name;
  const char* docstring;
  TGet get;
  TSet set;
};

template <class Record>
using TMembers = std::vector<TMember<Record>>;

// Null when there is none of that name.
template <class Record>
const TMember<Record>* FindMember(const TMembers<Record>& members, std::string_view name) {
  const auto found = std::ranges::find_if(members, [&](const auto& member) { return name == member.name; });
  return found == members.end() ? nullptr : &*found;
}

template <class Record>
PyRef MemberNames(const TMembers<Record>& members) {
  return ListToPy(members, [](const auto& member) { return ToPy(member.name); });
}

// `record_of` leads from an instance to the record that the members are about.
template <class T, const char* Prefix, class Record, class RecordOf = std::identity>
void AddMembers(TPythonType<T, Prefix>& type, const TMembers<Record>& members, RecordOf record_of = {}) {
  for (const TMember<Record>& member : members) {
    std::function<void(T&, PyObject*)> set;
    if (member.set)
      set = [member, record_of](T& self, PyObject* value) { member.set(record_of(self), value); };
    type.Attribute(
        member.name, member.docstring, [member, record_of](T& self) { return member.get(record_of(self)); },
        set);
  }
}

// An instance that shares its record, so that a view keeps its owner alive. It has none until __init__ has
// run, or when a search has found nothing.
template <class Record>
struct TShared {
  static Record& Of(TShared& self) {
    if (!self.record) throw EError("The object is not initialized");
    return *self.record;
  }

  std::shared_ptr<Record> record;
};

template <class Record>
PyRef SharedToPy(std::shared_ptr<Record> record) {
  return CreateInstance<TShared<Record>>(TShared<Record>{std::move(record)});
}

// A part of a shared record.
template <class Owner, class Part>
PyRef ViewToPy(const std::shared_ptr<Owner>& owner, Part* part) {
  return SharedToPy(std::shared_ptr<Part>(owner, part));
}

}  // namespace zorv::pyldap
