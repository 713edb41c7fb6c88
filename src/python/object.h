#pragma once

#include <string>

#include "python/containers.h"

namespace zorv {

// Typed access to one Python object. A "member" is an item of a dict, where it may be missing, and an
// attribute of anything else, where a missing one raises. Python's exceptions arrive as EPythonError.
class TPythonClass {
 public:
  explicit TPythonClass(PyRef object);
  explicit TPythonClass(PyObject* object) : TPythonClass(PyRef::Borrow(object)) {}

  PyObject* GetPyObject() const { return object_.Get(); }
  void SetPyObject(PyObject* object) { *this = TPythonClass(object); }

  bool IsNone() const { return GetPyObject() == Py_None; }
  bool IsDict() const { return PyDict_Check(GetPyObject()); }
  bool IsList() const { return PyList_Check(GetPyObject()); }
  bool IsTuple() const { return PyTuple_Check(GetPyObject()); }
  bool IsInstance(const TPythonClass& type) const;
  bool HasKey(const std::string& name) const;
  bool HasAttr(const std::string& name) const;

  bool AsBoolean() const { return BooleanFromPy(GetPyObject()); }
  double AsFloat() const { return FloatFromPy(GetPyObject()); }
  int64_t AsInt64() const { return Int64FromPy(GetPyObject()); }
  // Empty for None, the content of a str or bytes, and the repr() of anything else.
  std::string AsString() const;
  std::u16string AsUnicodeString() const;
  TStrings AsStringArray() const;
  TJson AsVariant() const { return PyObjectToVariant(GetPyObject()); }
  TJson AsSuperObject() const { return PyObjectToJsonTree(GetPyObject()); }
  std::string Repr() const { return PyObjectReprText(GetPyObject()); }

  Py_ssize_t Length() const { return CheckPython(PyObject_Size(GetPyObject())); }
  // None unless this is a list or tuple that has the item.
  TPythonClass GetItem(Py_ssize_t index) const;
  // The object's iterator.
  TPythonClass GetEnumerator() const;

  // A missing member reads as None, and one of another type as 0.
  TPythonClass GetAttrObject(const std::string& name) const;
  TJson GetAttr(const std::string& name) const { return GetAttrObject(name).AsVariant(); }
  TJson GetAttrSuperObject(const std::string& name) const { return GetAttrObject(name).AsSuperObject(); }
  std::string GetAttrString(const std::string& name) const { return GetAttrObject(name).AsString(); }
  bool GetAttrBoolean(const std::string& name) const { return GetAttrObject(name).AsBoolean(); }
  double GetAttrFloat(const std::string& name) const;
  int32_t GetAttrInteger(const std::string& name) const;

  void SetAttrObject(const std::string& name, const PyRef& value);
  // Stores None for a value that is no array or object.
  void SetAttr(const std::string& name, const TJson& document) {
    SetAttrObject(name, DocVariantToPy(document));
  }
  void SetAttrSuperObject(const std::string& name, const TJson& tree) {
    SetAttrObject(name, JsonTreeToPyObject(tree));
  }
  void SetAttrString(const std::string& name, std::string_view text) {
    SetAttrObject(name, StringToPy(text));
  }
  void SetAttrBoolean(const std::string& name, bool flag) { SetAttrObject(name, BooleanToPy(flag)); }
  void SetAttrFloat(const std::string& name, double number) { SetAttrObject(name, FloatToPy(number)); }
  void SetAttrInteger(const std::string& name, int32_t number) { SetAttrObject(name, IntegerToPy(number)); }
  // Stores every member of a JSON object; null stores nothing.
  void UpdateFromSuperObject(const TJson& tree);

  template <class... Arguments>
  TPythonClass CallMethod(const std::string& name, const Arguments&... arguments) const {
    return CallMethodRaw(name, MakeTuple(arguments...), MakeDict());
  }
  TPythonClass CallMethodRaw(const std::string& name, const PyRef& positional, const PyRef& keywords) const;
  TPythonClass CallMethodSuperObject(const std::string& name, const TJson& positional,
                                     const TJson& keywords) const;

 private:
  PyRef object_;
};

}  // namespace zorv
