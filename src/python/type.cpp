#include "python/type.h"

#include "base/format.h"

namespace zorv::detail {
namespace {

PyObject* GetAttribute(PyObject* self, void* closure) {
  const auto& attribute = *static_cast<const TAttribute*>(closure);
  return Guarded<PyObject*>(attribute.error_prefix, nullptr, [&] { return attribute.get(self).Release(); });
}

int SetAttribute(PyObject* self, PyObject* value, void* closure) {
  const auto& attribute = *static_cast<const TAttribute*>(closure);
  return Guarded(attribute.error_prefix, -1, [&] {
    if (!value)
      RaiseInPython(PyExc_AttributeError, Format("attribute '%' cannot be deleted", attribute.name));
    attribute.set(self, value);
    return 0;
  });
}

}  // namespace

TTypeTables& TTypeTables::New(const char* name, const char* docstring) {
  static auto& all = *new std::deque<TTypeTables>();
  return all.emplace_back(TTypeTables{name, {{Py_tp_doc, const_cast<char*>(docstring)}}});
}

PyTypeObject* TTypeTables::CreateType(TPythonModule& module, size_t instance_size) {
  for (TAttribute& attribute : attributes) {
    accessors.push_back({attribute.name.c_str(), GetAttribute, attribute.set ? SetAttribute : nullptr,
                         attribute.docstring.c_str(), &attribute});
  }
  accessors.emplace_back();
  methods.emplace_back();
  slots.insert(slots.end(), {{Py_tp_methods, methods.data()}, {Py_tp_getset, accessors.data()}, {}});

  const std::string short_name = std::exchange(name, Format("%.%", module.Name(), name));
  PyType_Spec layout{name.c_str(), static_cast<int>(instance_size), 0,
                     Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, slots.data()};
  PyRef type = PyRef::Own(PyType_FromSpec(&layout));
  module.SetModuleVar(short_name, type);
  return reinterpret_cast<PyTypeObject*>(type.Release());
}

PyRef AllocateObject(PyTypeObject* type) {
  return PyRef::Own(reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc))(type, 0));
}

void FreeObject(PyObject* object) {
  // Every instance of a heap type holds a reference to it.
  const PyRef type = PyRef::OwnOrNull(reinterpret_cast<PyObject*>(Py_TYPE(object)));
  reinterpret_cast<freefunc>(PyType_GetSlot(Py_TYPE(object), Py_tp_free))(object);
}

}  // namespace zorv::detail
