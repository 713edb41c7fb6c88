#include "module/pyldap/types.h"

namespace zorv::pyldap {
namespace {

const TLdapAttribute& AttributeFromPy(PyObject* object) {
  TPyLdapAttribute* attribute = UnwrapPyObject<TPyLdapAttribute>(object);
  if (!attribute) throw EInvalidArgument("Invalid value for PyLdapAttribute argument");
  return TPyLdapAttribute::Of(*attribute);
}

PyRef Add(TPyLdapClient& self, const TArguments& call) {
  std::string dn;
  PyObject* items = nullptr;
  call.Parse("sO:PyLdapClient.add(self, obj : str, value : List[LdapAttribute]) -> bool", {"obj", "value"},
             dn, items);
  if (!PyList_Check(items)) throw EInvalidArgument("Invalid value for list argument");
  TLdapAttributeList attributes;
  ForEachItem(items, [&](PyObject* item) {
    const TLdapAttribute& given = AttributeFromPy(item);
    if (!given.values.empty()) attributes.Add(given.name).AddFrom(given);
  });
  return ToPy(ClientOf(self).Add(dn, attributes));
}

PyRef AddComputer(TPyLdapClient& self, const TArguments& call) {
  TNewComputer computer;
  call.Parse(
      "ss|sp:PyLdapClient.add_computer(self, computer_parent_dn : str, computer_name : str,  password : str "
      "= \"\", delete_if_present : bool = False) -> Tuple[bool, str]",
      {"computer_parent_dn", "computer_name", "password", "delete_if_present"}, computer.parent_dn,
      computer.name, computer.password, computer.delete_if_present);
  const TVerdict verdict = ClientOf(self).AddComputer(computer);
  return MakeTuple(verdict.passed, verdict.reason);
}

PyRef Modify(TPyLdapClient& self, const TArguments& call) {
  std::string dn;
  int operation = 0;
  PyObject* attribute = nullptr;
  call.Parse("siO:PyLdapClient.modify(self, obj : str, op : int, value : LdapAttribute) -> bool",
             {"obj", "op", "value"}, dn, operation, attribute);
  return ToPy(ClientOf(self).ModifyAttribute(dn, FromOrdinal<TLdapModifyOp>(operation & 0xFF),
                                             AttributeFromPy(attribute)));
}

PyRef ModifyDn(TPyLdapClient& self, const TArguments& call) {
  std::string dn, new_rdn, new_superior;
  bool delete_old_rdn = false;
  call.Parse(
      "sssp:PyLdapClient.modify_dn(self, obj : str, new_rdn : str, new_superior : str, delete_old_rdn : "
      "bool) -> bool",
      {"obj", "new_rdn", "new_superior", "delete_old_rdn"}, dn, new_rdn, new_superior, delete_old_rdn);
  return ToPy(ClientOf(self).ModifyDN(dn, new_rdn, new_superior, delete_old_rdn));
}

PyRef Delete(TPyLdapClient& self, const TArguments& call) {
  std::string dn;
  call.Parse("s:PyLdapClient.delete(obj : str) -> bool", {"obj"}, dn);
  return ToPy(ClientOf(self).Delete(dn));
}

PyRef Compare(TPyLdapClient& self, const TArguments& call) {
  std::string dn, attribute, value;
  call.Parse("sss:PyLdapClient.compare(self, obj : str, attribute_name, attribute_value : str) -> bool",
             {"obj", "attribute_name", "attribute_value"}, dn, attribute, value);
  return ToPy(ClientOf(self).Compare(dn, attribute, value));
}

PyRef Extended(TPyLdapClient& self, const TArguments& call) {
  std::string oid, value;
  call.Parse("ss:PyLdapClient.extended(self, oid : str, value, resp_name, resp_value : str) -> bool",
             {"oid", "value"}, oid, value);
  return ToPy(ClientOf(self).Extended(oid, value).has_value());
}

constexpr char kModifyPasswordCall[] =
    "sss:TPyLdapClient.modify_password(self, account_dn: str, old_password:str, new_password:str ) -> bool";
constexpr char kExtendedPasswordCall[] =
    "sss:TPyLdapClient.ext_modify_user_password(self, account_dn: str, old_password:str, new_password:str ) "
    "-> bool";
constexpr const char* kPasswordKeywords[] = {"account_dn", "old_password", "new_password"};

PyRef ModifyPassword(TPyLdapClient& self, const TArguments& call) {
  std::string dn;
  TSecret old_password, new_password;
  call.Parse(kModifyPasswordCall, kPasswordKeywords, dn, old_password, new_password);
  return ToPy(ClientOf(self).ModifyPassword(dn, old_password, new_password));
}

PyRef ExtModifyUserPassword(TPyLdapClient& self, const TArguments& call) {
  std::string dn;
  TSecret old_password, new_password;
  call.Parse(kExtendedPasswordCall, kPasswordKeywords, dn, old_password, new_password);
  // Without a new password the server would make one up, which the caller would never learn.
  return ToPy(!new_password.Empty() &&
              !ClientOf(self).ExtModifyUserPassword(dn, old_password, new_password).Empty());
}

}  // namespace

void AddChangeMembers(TLdapType<TPyLdapClient>& type) {
  type.Keywords<Add>("add", "Creates the entry obj from a list of PyLdapAttribute.")
      .Keywords<AddComputer>("add_computer",
                             "Creates a workstation account. Gives (success, reason of the failure).")
      .Keywords<Modify>("modify",
                        "Adds, deletes or replaces the values of one attribute; op is an lmo* constant.")
      .Keywords<ModifyDn>("modify_dn", "Renames an entry, and moves it unless new_superior is empty.")
      .Keywords<Delete>("delete", "Deletes an entry that has no children.")
      .Keywords<Compare>("compare", "Whether the entry's attribute holds this value.")
      .Keywords<Extended>("extended", "Runs an extended operation, and tells whether it succeeded.")
      .Keywords<ModifyPassword, kNoErrorPrefix>("modify_password", CallForm(kModifyPasswordCall))
      .Keywords<ExtModifyUserPassword, kNoErrorPrefix>("ext_modify_user_password",
                                                       CallForm(kExtendedPasswordCall));
}

}  // namespace zorv::pyldap
