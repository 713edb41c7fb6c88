#include "module/pyldap/members.h"

namespace zorv::pyldap {

PyRef BinaryTextToPy(std::string_view bytes) {
  return PyRef::Own(PyUnicode_DecodeUTF8(bytes.data(), std::ssize(bytes), "surrogateescape"));
}

std::string BinaryTextFromPy(PyObject* object) {
  if (!PyUnicode_Check(object)) return StringFromPy(object);
  return std::string(
      BytesFromPy(PyRef::Own(PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape")).Get()));
}

}  // namespace zorv::pyldap
