#include "base/format.h"
#include "directory/ldap/names.h"
#include "module/pyldap/types.h"

namespace zorv::pyldap {
namespace {

void RequireList(PyObject* value, std::string_view name) {
  if (!PyList_Check(value)) RaiseInPython(PyExc_Exception, Format("% must be a list", name));
}

std::string TextOf(const TLdapAttribute& attribute) {
  return Format("{% : %}", attribute.name, StrJoin(attribute.GetAllReadable(), ", "));
}

std::string TextOf(const TLdapResult& entry) {
  TStrings attributes;
  for (const TLdapAttribute& attribute : entry.attributes) attributes.push_back(TextOf(attribute));
  return Format("{object_name : %, attributes : %}", entry.object_name, StrJoin(attributes, ", "));
}

// PyLdapAttribute

void AppendValues(TLdapAttribute& attribute, PyObject* values) {
  RequireList(values, "values");
  for (std::string& value : StringArrayFromPy(values)) attribute.values.push_back(std::move(value));
}

void InitAttribute(TPyLdapAttribute& self, const TArguments& call) {
  std::string name;
  PyObject* values = nullptr;
  int type = atUndefined;
  call.Parse(
      "sO|i:TPyLdapAttribute.__init__(self, name: str, values: List[str], attribute_type: int=atUndefined)",
      {"name", "values", "attribute_type"}, name, values, type);
  auto attribute = std::make_shared<TLdapAttribute>(name);
  attribute->type = FromOrdinal<TLdapAttributeType>(type);
  AppendValues(*attribute, values);
  self.record = std::move(attribute);
}

PyRef AttributeRepr(TPyLdapAttribute& self) { return ToPy(self.record ? TextOf(*self.record) : "{}"); }

const TMembers<TPyLdapAttribute> kAttributeMembers = {
    {"name", " The attribute name\n", [](auto& self) { return ToPy(self.record ? self.record->name : ""); }},
    {"values", " The attribute values",
     [](auto& self) { return StringArrayToPy(self.record ? self.record->GetAllReadable() : TStrings()); },
     [](auto& self, PyObject* values) { AppendValues(TPyLdapAttribute::Of(self), values); }},
    {"type", " The attribute type, one of the at* constants",
     [](auto& self) { return IntegerToPy(self.record ? self.record->type : atUndefined); },
     [](auto& self, PyObject* type) {
       const auto known = FromOrdinal<TLdapAttributeType>(IntegerFromPy(type));
       TPyLdapAttribute::Of(self).type = known;
     }},
};

// PyLdapResult

void InitResult(TPyLdapResult& self, const TArguments& call) {
  std::string name;
  PyObject* attributes = nullptr;
  call.Parse("sO:TPyLdapResult.__init__(self, object_name : str, object_attributes : List[LdapAttribute])",
             {"object_name", "object_attributes"}, name, attributes);
  RequireList(attributes, "object_attributes");
  if (!self.record) self.record = std::make_shared<TLdapResult>();
  self.record->object_name = NormalizeDN(name);
  ForEachItem(attributes, [&](PyObject* item) {
    const TPyLdapAttribute* given = UnwrapPyObject<TPyLdapAttribute>(item);
    if (!given) throw EError("ERROR while creating PyLdapResult. result item is not a PyLdapAttribute");
    if (!given->record) return;
    for (const std::string& value : given->record->GetAllReadable()) {
      self.record->attributes.Add(given->record->name).Add(value);
    }
  });
}

PyRef ResultRepr(TPyLdapResult& self) {
  return ToPy(self.record ? TextOf(*self.record) : R"({object_name : "", attributes : []})");
}

const TMembers<TPyLdapResult> kResultMembers = {
    {"object_name", " Name of this LDAP object\n",
     [](auto& self) { return ToPy(self.record ? self.record->object_name : ""); },
     [](auto& self, PyObject* value) {
       const std::string name = StringFromPy(value);
       if (!self.record) throw EError("The object holds no result");
       if (name != self.record->object_name) self.record->object_name = NormalizeDN(name);
     }},
    {"object_attributes", " Here is list of object attributes",
     [](auto& self) {
       return ListToPy(self.record ? self.record->attributes : TLdapAttributeList(),
                       [](const TLdapAttribute& attribute) {
                         return SharedToPy(std::make_shared<TLdapAttribute>(attribute));
                       });
     }},
};

// PyLdapResultList

// Copies those items of a list that are results.
void SetItems(TLdapResultList& self, PyObject* items) {
  if (!PyList_Check(items)) return;
  TLdapResultList copies;
  ForEachItem(items, [&](PyObject* item) {
    const TPyLdapResult* result = UnwrapPyObject<TPyLdapResult>(item);
    if (result && result->record) copies.Add(CopyLdapResult(*result->record));
  });
  self = std::move(copies);
}

void InitList(TLdapResultList& self, const TArguments& call) {
  PyObject* items = nullptr;
  call.Parse("O:TPyLdapResultList.__init__(self, items : List[LdapResult])", {"items"}, items);
  RequireList(items, "items");
  SetItems(self, items);
}

PyRef ListRepr(TLdapResultList& self) {
  TStrings entries;
  for (const auto& entry : self.items) entries.push_back(TextOf(*entry));
  return ToPy(Format("[%]", StrJoin(entries, ", ")));
}

const TMembers<TLdapResultList> kListMembers = {
    {"search_time",
     " the time elapsed in microseconds on client side including command sending, receiving and result "
     "parsing",
     [](auto& self) { return ToPy(self.elapsed.count()); }, [](auto&, PyObject*) {}},
    {"items", " access to the TLdapResult objects",
     [](auto& self) { return ListToPy(std::vector(self.items), ResultToPy); }, SetItems},
};

}  // namespace

PyRef ResultToPy(std::shared_ptr<TLdapResult> entry) {
  return CreateInstance<TPyLdapResult>(TPyLdapResult{std::move(entry)});
}

TLdapResult CopyLdapResult(const TLdapResult& source) {
  return {NormalizeDN(source.object_name), source.attributes};
}

void AddResultTypes(TPythonModule& module) {
  TLdapType<TPyLdapAttribute> attribute("PyLdapAttribute",
                                        "Represent an Ldap Attribute\n\n"
                                        "        Attributes:\n"
                                        "            name (str): The attribute name\n\n"
                                        "            values (List[str]): The attribute values");
  AddMembers(attribute, kAttributeMembers);
  attribute.Init<InitAttribute>().Repr<AttributeRepr>().AddTo(module);

  TLdapType<TPyLdapResult> result(
      "PyLdapResult",
      "Store one LDAP result, i.e. one object name and associated attributes\n\n"
      "        Attributes:\n"
      "            object_name (str): Name of this LDAP object\n\n"
      "            object_attributes (List[LdapAttribute]): Here is list of object attributes\n"
      "    ");
  AddMembers(result, kResultMembers);
  result.Init<InitResult>().Repr<ResultRepr>().AddTo(module);

  TLdapType<TLdapResultList> list("PyLdapResultList",
                                  "Maintain a list of LDAP result objects\n\n"
                                  "        Attributes:\n"
                                  "            search_time (int): the time elapsed in microseconds on client "
                                  "side including command sending, receiving and result parsing\n"
                                  "            items (List[LdapResult]): access to the TLdapResult objects\n"
                                  "    ");
  AddMembers(list, kListMembers);
  list.Init<InitList>().Repr<ListRepr>().AddTo(module);
}

}  // namespace zorv::pyldap
