#include "module/pyldap/types.h"

namespace zorv::pyldap {
namespace {

using TListFormat =
    TArguments::TFormat<PyObject*, PyObject*, std::string, std::string, std::string, std::string>;

template <class Flags>
PyRef List(TPyLdapClient& self, const TArguments& call, TListFormat format, Flags excluded,
           TStrings (*list)(TLdapClient&, Flags, Flags, const TAccountListing&)) {
  PyObject *wanted = nullptr, *unwanted = nullptr;
  TAccountListing listing;
  std::string attribute = "sAMAccountName";
  call.Parse(format, {"filter_uac", "unfilter_uac", "match", "custom_filter", "base_dn", "attribute_name"},
             wanted, unwanted, listing.match, listing.area.custom_filter, listing.area.base_dn, attribute);
  listing.attribute = AttributeNameType(attribute);
  const Flags included = Flags::FromOrdinals(Int64ArrayFromPy(wanted));
  if (unwanted) excluded = Flags::FromOrdinals(Int64ArrayFromPy(unwanted));
  return StringArrayToPy(list(ClientOf(self), included, excluded, listing));
}

PyRef Groups(TPyLdapClient& self, const TArguments& call) {
  return List(self, call,
              "|OOssss:PyLdapClient.get_groups(self, filter_uac : List[int] = [], unfilter_uac : List[int] = "
              "[], match : str = \"\", custom_filter : str = \"\", base_dn : str = \"\", attribute_name : "
              "str = \"sAMAccountName\")-> List[str]",
              TGroupTypes(), GetGroups);
}

PyRef Users(TPyLdapClient& self, const TArguments& call) {
  return List(self, call,
              "|OOssss:PyLdapClient.get_users(self, filter_uac : List[int] = [], unfilter_uac : List[int] = "
              "[], match : str = \"\", custom_filter : str = \"\", base_dn : str = \"\", attribute_name : "
              "str = \"sAMAccountName\") -> List[str]",
              TUserAccountControls{uacAccountDisable}, GetUsers);
}

PyRef GroupInfo(TPyLdapClient& self, const TArguments& call) {
  TAccountNames names;
  TAccountDetails details;
  PyObject* custom = nullptr;
  call.Parse(
      "ss|spO:PyLdapClient.get_group_info(self, an : str, dn : str, base_dn : str = \"\", with_member : bool "
      "= False) -> Tuple[bool, LdapGroup]",
      {"an", "dn", "base_dn", "with_member", "custom_attributes"}, names.account_name, names.dn,
      details.base_dn, details.with_membership, custom);
  details.custom_names = RawUtf8ArrayFromPy(custom);
  const std::optional<TLdapGroup> group = GetGroupInfo(ClientOf(self), names, details);
  return MakeTuple(group.has_value(), group ? CreateInstance<TLdapGroup>(*group) : None());
}

PyRef GroupDn(TPyLdapClient& self, const TArguments& call) {
  std::string name;
  TSearchArea area;
  call.Parse(
      "s|ss:PyLdapClient.get_group_dn(self, an : str, base_dn : str = \"\", custom_filter : str = \"\") -> "
      "str",
      {"an", "base_dn", "custom_filter"}, name, area.base_dn, area.custom_filter);
  return ToPy(GetGroupDN(ClientOf(self), name, area));
}

PyRef IdToPy(std::optional<uint32_t> id) { return IntegerToPy(id ? int64_t{*id} : -1); }

PyRef GroupPrimaryId(TPyLdapClient& self, const TArguments& call) {
  TAccountNames names;
  TSearchArea area;
  call.Parse(
      "ss|ss:PyLdapClient.get_group_primary_id(self, an : str, dn : str, base_dn : str = \"\", custom_filter "
      ": str = \"\") -> Tuple[bool, int]",
      {"an", "dn", "base_dn", "custom_filter"}, names.account_name, names.dn, area.base_dn,
      area.custom_filter);
  const std::optional<uint32_t> id = GetGroupPrimaryID(ClientOf(self), names, area);
  return MakeTuple(id.has_value(), IdToPy(id));
}

PyRef UserInfo(TPyLdapClient& self, const TArguments& call) {
  TAccountNames names;
  TAccountDetails details;
  PyObject* custom = nullptr;
  call.Parse(
      "|sssspO:PyLdapClient.get_user_info(self, an : str, dn : str, upn : str, base_dn : str = \"\", "
      "with_member_of : bool = False, custom_attributes : List[str] = []) -> Tuple[bool, LdapUser]",
      {"an", "dn", "upn", "base_dn", "with_member_of", "custom_attributes"}, names.account_name, names.dn,
      names.principal_name, details.base_dn, details.with_membership, custom);
  details.custom_names = StringArrayFromPy(custom);
  const std::optional<TLdapUser> user = GetUserInfo(ClientOf(self), names, details);
  return user ? CreateInstance<TLdapUser>(*user) : None();
}

PyRef UserDn(TPyLdapClient& self, const TArguments& call) {
  TAccountNames names;
  TSearchArea area;
  call.Parse(
      "|ssss:PyLdapClient.get_user_dn(self, an : str, upn : str, base_dn : str = \"\", custom_filter : str = "
      "\"\") -> Tuple[str, int, str]",
      {"an", "upn", "base_dn", "custom_filter"}, names.account_name, names.principal_name, area.base_dn,
      area.custom_filter);
  const TUserIdentity user = GetUserDN(ClientOf(self), names, area).value_or(TUserIdentity());
  return MakeTuple(user.dn, IdToPy(user.primary_group_id), user.sid);
}

PyRef IsMemberOfGroup(TPyLdapClient& self, const TArguments& call) {
  std::string user_dn, group_name, group_dn;
  TSearchArea area;
  bool nested = true;
  call.Parse(
      "sss|sps:PyLdapClient.get_is_member_of_group(self, user_dn : str, group_an : str, group_dn : str, "
      "custom_filter : str = \"\", nested : bool = True, base_dn : str = \"\") -> bool",
      {"user_dn", "group_an", "group_dn", "custom_filter", "nested", "base_dn"}, user_dn, group_name,
      group_dn, area.custom_filter, nested, area.base_dn);
  return ToPy(
      GetIsMemberOfGroups(ClientOf(self), user_dn, {{group_name}, {group_dn}}, area, nested).has_value());
}

PyRef IsMemberOfGroups(TPyLdapClient& self, const TArguments& call) {
  std::string user_dn;
  PyObject *names = nullptr, *dns = nullptr;
  TSearchArea area;
  bool nested = true;
  call.Parse(
      "ssOO|ps:PyLdapClient.get_is_member_of_groups(self, user_dn : str, custom_filter : str, group_an : "
      "List[str], group_dn : List[str], nested : bool = True, base_dn : str = \"\") -> Tuple[List[str], "
      "bool]",
      {"user_dn", "custom_filter", "group_an", "group_dn", "nested", "base_dn"}, user_dn, area.custom_filter,
      names, dns, nested, area.base_dn);
  const TGroupNames groups{RawUtf8ArrayFromPy(names), RawUtf8ArrayFromPy(dns)};
  const std::optional<TStrings> found = GetIsMemberOfGroups(ClientOf(self), user_dn, groups, area, nested);
  return MakeTuple(found.has_value(), found.value_or(TStrings()));
}

constexpr char kAuthorizedGroupsCall[] =
    "zO|Ozzzpi:get_authorized_user_groups(user_cn: str, check_for_groups: list,  check_for_groups_dn=None: "
    "list, user_base_dn: str=', group_base_dn: str=', user_custom_filter=', group_nested: bool=True, "
    "search_filter=pyldap.ofAll) -> List";

PyRef AuthorizedUserGroups(TPyLdapClient& self, const TArguments& call) {
  std::string user;
  PyObject *names = nullptr, *dns = nullptr;
  TMembershipRules rules;
  int kind = ofAll;
  call.Parse(kAuthorizedGroupsCall,
             {"user_cn", "check_for_groups", "check_for_groups_dn", "user_base_dn", "group_base_dn",
              "user_custom_filter", "group_nested", "search_filter"},
             user, names, dns, rules.users.base_dn, rules.groups.base_dn, rules.users.custom_filter,
             rules.nested, kind);
  rules.user_kind = FromOrdinal<TObjectFilter>(kind & 0xFF);
  const TGroupNames groups{RawUtf8ArrayFromPy(names), RawUtf8ArrayFromPy(dns)};
  TLdapCheckMember& client = ClientOf(self);
  client.SetRules(rules);
  client.AllowGroups(groups);
  return StringArrayToPy(client.Authorize(user).value_or(TStrings()));
}

}  // namespace

void AddAccountMembers(TLdapType<TPyLdapClient>& type) {
  type.Keywords<Groups>("get_groups",
                        "One attribute of the groups that have, and have not, the given gt* flags.")
      .Keywords<Users>("get_users",
                       "One attribute of the users that have, and have not, the given uac* flags. Disabled "
                       "accounts are left out unless unfilter_uac is given.")
      .Keywords<GroupInfo>("get_group_info",
                           "(True, PyLdapGroup) for a group's account name or DN, else (False, None).")
      .Keywords<GroupDn>("get_group_dn",
                         "The DN of the group with this account name; empty when there is none.")
      .Keywords<GroupPrimaryId>("get_group_primary_id",
                                "(True, the group's relative identifier), else (False, -1).")
      .Keywords<UserInfo>("get_user_info",
                          "The PyLdapUser for an account name, DN or principal name, else None.")
      .Keywords<UserDn>("get_user_dn", "(DN, primary group id, SID) for an account name or principal name.")
      .Keywords<IsMemberOfGroup>("get_is_member_of_group",
                                 "Whether the user is a member of the group with this account name or DN.")
      .Keywords<IsMemberOfGroups>("get_is_member_of_groups",
                                  "(Whether the user is in any of the groups, the account names of those).")
      .Keywords<AuthorizedUserGroups, kNoErrorPrefix>("get_authorized_user_groups",
                                                      CallForm(kAuthorizedGroupsCall));
}

}  // namespace zorv::pyldap
