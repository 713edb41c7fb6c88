#include <unordered_map>

#include "module/pyldap/types.h"

namespace zorv::pyldap {
namespace {

constexpr int32_t kSearchAllPage = 1000;

const TMembers<TLdapSearchSettings> kSearchSettings = {
    {"search_scope", &TLdapSearchSettings::scope, " the search scope used in search command"},
    {"search_aliases", &TLdapSearchSettings::aliases, " how to handle aliases in search command"},
    {"search_size_limit", &TLdapSearchSettings::size_limit,
     " result size limit in search command (bytes) - 0 means without size limit"},
    {"search_time_limit", &TLdapSearchSettings::time_limit,
     " search time limit in search command (seconds) - 0 means without time limit"},
    {"search_page_size", &TLdapSearchSettings::page_size,
     " number of results per search request - 0 means no paging\n a page size of 1 does not shrink the "
     "answer for a single row, because of the extra block with the search cookie"},
    {"search_cookie",
     " cookie returned by paged search results - use an empty string for the first search request",
     [](auto& search) { return BinaryTextToPy(search.cookie); },
     [](auto& search, PyObject* value) { search.cookie = BinaryTextFromPy(value); }},
};

template <auto Field>
const auto& OfRootDse(TLdapClient& client) {
  return client.RootDse().*Field;
}

PyRef DefaultDn(TPyLdapClient& self, const TArguments& call) {
  std::string base_dn;
  call.Parse("|s:PyLdapClient.default_dn(self, base_dn : str = \"\") -> str", {"base_dn"}, base_dn);
  return ToPy(ClientOf(self).DefaultDN(base_dn));
}

PyRef Supports(TPyLdapClient& self, const TArguments& call) {
  std::string mechanism;
  call.Parse("s:PyLdapClient.supports(self, mechanism_name : str) -> bool", {"mechanism_name"}, mechanism);
  return ToPy(ClientOf(self).Supports(mechanism));
}

PyRef WellKnownObject(TPyLdapClient& self, const TArguments& call) {
  int index = 0;
  bool as_cn = false;
  call.Parse("i|p:PyLdapClient.well_known_object(self, index : int, as_cn : bool = False) -> str",
             {"index", "as_cn"}, index, as_cn);
  if (index < 0 || index > lkoManagedServiceAccounts) return None();
  return ToPy(ClientOf(self).WellKnownObject(TLdapKnownObject{index}, as_cn));
}

PyRef Search(TPyLdapClient& self, const TArguments& call) {
  TLdapQuery query;
  PyObject* attributes = nullptr;
  call.Parse(
      "spsO:PyLdapClient.search(self, base_dn : str, types_only: bool, afilter: str, attributes : List[str]) "
      "-> bool",
      {"base_dn", "types_only", "afilter", "attributes"}, query.base_dn, query.types_only, query.filter,
      attributes);
  query.attributes = RawUtf8ArrayFromPy(attributes);
  return ToPy(ClientOf(self).Search(query));
}

PyRef SearchFirst(TPyLdapClient& self, const TArguments& call) {
  TLdapQuery query;
  PyObject* attributes = nullptr;
  call.Parse(
      "ssO:PyLdapClient.search_first(self, base_dn : str, afilter: str, attributes : List[str]) -> "
      "LdapResult",
      {"base_dn", "afilter", "attributes"}, query.base_dn, query.filter, attributes);
  query.attributes = RawUtf8ArrayFromPy(attributes);
  return ResultToPy(ClientOf(self).SearchFirst(query));
}

// Null also when one of its ranged attributes cannot be completed.
std::shared_ptr<TLdapResult> WholeObject(TLdapClient& client, const TLdapQuery& query, int scope) {
  std::shared_ptr<TLdapResult> entry;
  const bool whole = client.WithRanges([&] {
    entry = client.SearchObject(query, FromOrdinal<TLdapSearchScope>(scope & 0xFF));
    return entry != nullptr;
  });
  return whole ? entry : nullptr;
}

PyRef SearchObjectFromAttributes(TPyLdapClient& self, const TArguments& call) {
  TLdapQuery query;
  PyObject* attributes = nullptr;
  int scope = lssBaseObject;
  call.Parse(
      "ssO|i:PyLdapClient.search_object_from_attributes(self, object_dn : str, afilter : str, attributes : "
      "List[str], scope : int = LDAP_SEARCH_SCOPE_BASE_OBJECT) -> LdapResult",
      {"object_dn", "afilter", "attributes", "scope"}, query.base_dn, query.filter, attributes, scope);
  query.attributes = RawUtf8ArrayFromPy(attributes);
  return ResultToPy(WholeObject(ClientOf(self), query, scope));
}

PyRef SearchObject(TPyLdapClient& self, const TArguments& call) {
  std::string dn, filter, attribute;
  int scope = lssBaseObject;
  call.Parse(
      "sss|i:PyLdapClient.search_object(self, object_dn : str, afilter : str, attribute : str, scope : int = "
      "LDAP_SEARCH_SCOPE_BASE_OBJECT) -> LdapAttribute",
      {"object_dn", "afilter", "attribute", "scope"}, dn, filter, attribute, scope);
  const std::shared_ptr<TLdapResult> entry = WholeObject(ClientOf(self), {dn, filter, {attribute}}, scope);
  return ViewToPy(entry, entry ? entry->attributes.Find(attribute) : nullptr);
}

PyRef SearchResult(TPyLdapClient& self, const TArguments& call) {
  call.ParseNothing(":PyLdapClient.search_result(self) -> List[PyLdapResult]");
  return ListToPy(std::vector(ClientOf(self).SearchResult().items), [](const auto& entry) {
    return ResultToPy(std::make_shared<TLdapResult>(CopyLdapResult(*entry)));
  });
}

// Turns a search's document into Python objects. The entries share their keys, and raw values keep their
// bytes.
class TDocumentBuilder {
 public:
  explicit TDocumentBuilder(bool raw) : text_to_py_(raw ? BinaryTextToPy : StringToPy) {}

  PyRef Build(const TJson& value) {
    if (const auto* text = value.If<std::string>()) return text_to_py_(*text);
    if (value.IsArray()) return BuildList(value.Items());
    if (!value.IsObject()) return VariantToPy(value);
    PyRef dict = MakeDict();
    for (const auto& [name, member] : value.Members()) {
      const PyRef key = member.IsObject() ? StringToPy(name) : SharedKey(name);
      CheckPython(PyDict_SetItem(dict.Get(), key.Get(), Build(member).Get()));
    }
    return dict;
  }

 private:
  PyRef BuildList(const TJsonArray& items) {
    PyRef list = PyRef::Own(PyList_New(std::ssize(items)));
    Py_ssize_t position = 0;
    for (const TJson& item : items) PyList_SetItem(list.Get(), position++, Build(item).Release());
    return list;
  }

  PyRef SharedKey(std::string_view name) {
    PyRef& key = keys_[name];
    if (!key) key = StringToPy(name);
    return key;
  }

  PyRef (*text_to_py_)(std::string_view);
  std::unordered_map<std::string_view, PyRef> keys_;
};

TLdapResultOptions OptionsFromPy(PyObject* ordinals) {
  if (IsAbsent(ordinals)) return {roAutoRange, roObjectNameAtRoot, roAllValuesAsArray};
  TLdapResultOptions options;
  for (const int64_t ordinal : Int64ArrayFromPy(PyRef::Own(PySequence_List(ordinals)).Get())) {
    options.Add(FromOrdinal<TLdapResultOption>(ordinal));
  }
  return options;
}

constexpr char kSearchAllCall[] =
    "zs|OziO:TPyLdapClient.search_all(self, base_dn, filter=\"(objectClass=*)\", attributes=None, "
    "object_attribute_field=\"*\", max_count=0, options=None:List) -> Dict";

PyRef SearchAll(TPyLdapClient& self, const TArguments& call) {
  TLdapQuery query;
  TSearchAllOptions options{.per_page = kSearchAllPage};
  PyObject *attributes = nullptr, *ordinals = nullptr;
  int max_count = 0;
  call.Parse(kSearchAllCall,
             {"base_dn", "filter", "attributes", "object_attribute_field", "max_count", "options"},
             query.base_dn, query.filter, attributes, options.attribute_field, max_count, ordinals);
  options.result = OptionsFromPy(ordinals);
  options.max_count = max_count;
  query.attributes = RawUtf8ArrayFromPy(attributes);
  query.base_dn = ClientOf(self).DefaultDN(query.base_dn);
  const std::optional<TJson> document = ClientOf(self).SearchAllDocRaw(query, options);
  const TCollectorPause pause;
  return document ? TDocumentBuilder(options.result.Has(roRawValues)).Build(*document) : StringArrayToPy({});
}

}  // namespace

void AddSearchMembers(TLdapType<TPyLdapClient>& type) {
  AddMembers(type, kSearchSettings,
             [](TPyLdapClient& self) -> TLdapSearchSettings& { return ClientOf(self).search; });
  type.NoArguments<Ask<OfRootDse<&TRootDse::root_dn>, ":PyLdapClient.root_dn(self) -> str">>(
          "root_dn", "The naming context of the forest's root domain.")
      .Keywords<DefaultDn>("default_dn", "base_dn if it is given, else the server's default naming context.")
      .NoArguments<Ask<OfRootDse<&TRootDse::config_dn>, ":PyLdapClient.config_dn(self) -> str">>(
          "config_dn", "The configuration naming context.")
      .NoArguments<Ask<&TLdapClient::NetbiosDN, ":PyLdapClient.netbios_dn(self) -> str">>(
          "netbios_dn", "The NetBIOS name of the domain. Needs a bind.")
      .NoArguments<Ask<OfRootDse<&TRootDse::mechanisms>, ":PyLdapClient.mechanisms(self) -> List[str]">>(
          "mechanisms", "The SASL mechanisms that the server offers.")
      .Keywords<Supports>("supports", "Whether the server offers this SASL mechanism.")
      .Keywords<WellKnownObject>(
          "well_known_object", "The DN, or the canonical name, of the container that an lko* constant names.")
      .Keywords<Search>("search",
                        "Runs one search, or gets one page of it. search_result() gives the entries.")
      .Keywords<SearchFirst>("search_first",
                             "The first entry of a search; an empty result when there is none.")
      .Keywords<SearchObjectFromAttributes>("search_object_from_attributes",
                                            "One entry, with attributes that come in ranges completed.")
      .Keywords<SearchObject>("search_object", "One attribute of one entry, completed if it comes in ranges.")
      .NoArguments<SearchResult>("search_result", "Copies of the entries of the last search.")
      .Keywords<SearchAll, kNoErrorPrefix>("search_all", CallForm(kSearchAllCall));
}

}  // namespace zorv::pyldap
