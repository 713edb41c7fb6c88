#include "python/object.h"

#include "base/format.h"
#include "base/unicode.h"

namespace zorv {

TPythonClass::TPythonClass(PyRef object) : object_(std::move(object)) {
  if (!object_) throw EError("Invalid PPyObject: not assigned");
}

bool TPythonClass::IsInstance(const TPythonClass& type) const {
  const int answer = PyObject_IsInstance(GetPyObject(), type.GetPyObject());
  if (answer < 0) PyErr_Clear();
  return answer == 1;
}

bool TPythonClass::HasKey(const std::string& name) const {
  return IsDict() && PyDict_GetItemString(GetPyObject(), name.c_str()) != nullptr;
}

bool TPythonClass::HasAttr(const std::string& name) const {
  return PyObject_HasAttrString(GetPyObject(), name.c_str()) == 1;
}

std::string TPythonClass::AsString() const {
  if (IsNone() || PyUnicode_CheckExact(GetPyObject())) return StringFromPy(GetPyObject());
  return PyBytes_CheckExact(GetPyObject()) ? std::string(BytesFromPy(GetPyObject())) : Repr();
}

std::u16string TPythonClass::AsUnicodeString() const { return Utf8ToUtf16(AsString()); }

TStrings TPythonClass::AsStringArray() const {
  if (!IsListOrTuple(GetPyObject())) throw EPythonError("the python object is neither a list or a tuple");
  TStrings texts;
  ForEachItem(GetPyObject(), [&](PyObject* item) { texts.push_back(TPythonClass(item).AsString()); });
  return texts;
}

TPythonClass TPythonClass::GetItem(Py_ssize_t index) const {
  const bool has_item = IsListOrTuple(GetPyObject()) && index >= 0 && index < Length();
  return TPythonClass(has_item ? PyRef::Own(PySequence_GetItem(GetPyObject(), index)) : None());
}

TPythonClass TPythonClass::GetEnumerator() const {
  if (PyRef iterator = PyRef::OwnOrNull(PyObject_GetIter(GetPyObject())))
    return TPythonClass(std::move(iterator));
  PyErr_Clear();
  throw EError(Format("Object % is not iterable", GetAttrString("__class__")));
}

TPythonClass TPythonClass::GetAttrObject(const std::string& name) const {
  if (!IsDict()) return TPythonClass(PyRef::Own(PyObject_GetAttrString(GetPyObject(), name.c_str())));
  return TPythonClass(ToPy(PyDict_GetItemString(GetPyObject(), name.c_str())));
}

double TPythonClass::GetAttrFloat(const std::string& name) const {
  const TPythonClass member = GetAttrObject(name);
  return PyFloat_Check(member.GetPyObject()) ? member.AsFloat() : 0;
}

int32_t TPythonClass::GetAttrInteger(const std::string& name) const {
  const TPythonClass member = GetAttrObject(name);
  return PyLong_Check(member.GetPyObject()) ? static_cast<int32_t>(member.AsInt64()) : 0;
}

void TPythonClass::SetAttrObject(const std::string& name, const PyRef& value) {
  const auto store = IsDict() ? PyDict_SetItemString : PyObject_SetAttrString;
  CheckPython(store(GetPyObject(), name.c_str(), ToPy(value).Get()));
}

void TPythonClass::UpdateFromSuperObject(const TJson& tree) {
  if (!tree.IsNull() && !tree.IsObject()) {
    throw EError("Invalid SuperObject datatype for TPythonClass.UpdateFromSuperObject");
  }
  for (const auto& [name, value] : tree.Members()) SetAttrSuperObject(name, value);
}

TPythonClass TPythonClass::CallMethodRaw(const std::string& name, const PyRef& positional,
                                         const PyRef& keywords) const {
  const PyRef method = PyRef::Own(PyObject_GetAttrString(GetPyObject(), name.c_str()));
  // PyObject_Call does not check this itself.
  if (!PyTuple_Check(positional.Get()) || !PyDict_Check(keywords.Get())) {
    throw EPythonError("TypeError: the arguments must be a tuple and the keywords a dict");
  }
  return TPythonClass(PyRef::Own(PyObject_Call(method.Get(), positional.Get(), keywords.Get())));
}

TPythonClass TPythonClass::CallMethodSuperObject(const std::string& name, const TJson& positional,
                                                 const TJson& keywords) const {
  return CallMethodRaw(name, positional.IsNull() ? MakeTuple() : JsonTreeToPyObject(positional),
                       keywords.IsNull() ? MakeDict() : JsonTreeToPyObject(keywords));
}

}  // namespace zorv
