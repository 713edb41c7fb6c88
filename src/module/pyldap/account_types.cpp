#include "base/format.h"
#include "module/pyldap/types.h"
#include "platform/locale_formats.h"

namespace zorv::pyldap {
namespace {

// By ordinal, as repr() shows them. Two flags have no such name.
constexpr std::string_view kAccountControlNames[] = {"SCRIPT",
                                                     "ACCOUNT_DISABLE",
                                                     "HOME_DIR_REQUIRED",
                                                     "LOCKED_OUT",
                                                     "PASSWORD_NOT_REQUIRED",
                                                     "PASSWORD_CANNOT_CHANGE",
                                                     "PASSWORD_UNENCRYPTED",
                                                     "TEMP_DUPLICATE_ACCOUNT",
                                                     "NORMAL_ACCOUNT",
                                                     "INTER_DOMAIN_TRUSTED",
                                                     "WORK_STATION_TRUSTED",
                                                     "SERVER_TRUSTED",
                                                     "PASSWORD_DONOT_EXPIRE",
                                                     "LOGON_ACCOUNT",
                                                     "SMARTCARD_REQUIRED",
                                                     "",
                                                     "KERBEROS_NOT_DELEGATED",
                                                     "KERBEROS_DES_ONLY",
                                                     "KERBEROS_REQUIRE_PRE_AUTH",
                                                     "PASSWORD_EXPIRED",
                                                     "KERBEROS_TRUSTED_TO_DELEGATE",
                                                     "KERBEROS_NO_PAC",
                                                     "PARTIAL_SECRETS_RODC",
                                                     ""};
constexpr std::string_view kGroupTypeNames[] = {"BUILT_IN",  "GLOBAL",    "DOMAIN_LOCAL", "UNIVERSAL",
                                                "APP_BASIC", "APP_QUERY", "SECURITY"};

std::string FlagsText(const std::vector<int64_t>& ordinals, std::string_view prefix,
                      std::span<const std::string_view> names) {
  TStrings shown;
  for (const int64_t ordinal : ordinals) {
    const std::string_view name = names[static_cast<size_t>(ordinal)];
    if (!name.empty()) shown.push_back(Format("%%", prefix, name));
  }
  return Format("[%]", StrJoin(shown, ", "));
}

void DateOrZeroFromPy(PyObject* value, TDateTime& field) { field = DateTimeFromPyOrZero(value); }

template <class T>
void StoreIfGiven(PyObject* value, T& field) {
  if (value) FieldFromPy(value, field);
}

uint32_t GroupIdOf(int number) {
  if (number < 0) ThrowRangeError();
  return static_cast<uint32_t>(number);
}

bool IsListIfGiven(PyObject* value) { return !value || PyList_Check(value); }
bool IsObjectIfGiven(PyObject* value) { return !value || UnwrapPyObject<TLdapObject>(value); }

PyRef GetCommonPart(const TLdapObject& self) { return CreateInstance<TLdapObject>(self); }

void SetCommonPart(TLdapObject& self, PyObject* value) {
  if (const TLdapObject* part = UnwrapPyObject<TLdapObject>(value)) self = *part;
}

// PyLdapObject

const TMembers<TLdapObject> kObjectMembers = {
    {"sAMAccountName", &TLdapObject::sam_account_name},
    {"distinguished_name", &TLdapObject::distinguished_name},
    {"canonical_name", &TLdapObject::canonical_name},
    {"name", &TLdapObject::name},
    {"CN", &TLdapObject::cn},
    {"description", &TLdapObject::description},
    {"object_sid", &TLdapObject::object_sid},
    {"object_guid", &TLdapObject::object_guid},
    {"when_created", &TLdapObject::when_created, " DateTime"},
    {"when_changed", &TLdapObject::when_changed, " DateTime"},
    {"custom_names", &TLdapObject::custom_names},
    {"custom_values", &TLdapObject::custom_values},
};

void InitObject(TLdapObject& self, const TArguments& call) {
  TLdapObject given;
  PyObject *created = nullptr, *changed = nullptr, *names = nullptr, *values = nullptr;
  call.Parse(
      "|ssssssssOOOO:TPyLdapObject.__init__(self, sAMAccountName : str = \"\", distinguished_name : str = "
      "\"\", canonical_name : str = \"\", name : str = \"\", CN : str = \"\", description : str = \"\", "
      "object_sid : str = \"\", object_guid : str = \"\", when_created : DateTime = \"\", when_changed : "
      "DateTime = \"\", custom_names : List[str] = [], custom_values : List[str] = [])",
      {"sAMAccountName", "distinguished_name", "canonical_name", "name", "CN", "description", "object_sid",
       "object_guid", "when_created", "when_changed", "custom_names", "custom_values"},
      given.sam_account_name, given.distinguished_name, given.canonical_name, given.name, given.cn,
      given.description, given.object_sid, given.object_guid, created, changed, names, values);
  given.when_created = given.when_changed = NowLocal();
  StoreIfGiven(created, given.when_created);
  StoreIfGiven(changed, given.when_changed);
  StoreIfGiven(names, given.custom_names);
  StoreIfGiven(values, given.custom_values);
  self = std::move(given);
}

std::string ObjectText(const TLdapObject& self) {
  return Format(
      "{sAMAccountName : %, distinguishedName : %, canonicalName : %, name : %,  CN : %,  description : %,  "
      "objectSid : %,  objectGUId : %,  whenCreated : %,  whenChanged : %,  customNames : % customValues : "
      "%}",
      self.sam_account_name, self.distinguished_name, self.canonical_name, self.name, self.cn,
      self.description, self.object_sid, self.object_guid, LocaleDateTimeText(self.when_created),
      LocaleDateTimeText(self.when_changed), StrJoin(self.custom_names, ", "),
      StrJoin(self.custom_values, ", "));
}

PyRef ObjectRepr(TLdapObject& self) { return ToPy(ObjectText(self)); }

// PyLdapUser

// These are also its items.
const TMembers<TLdapUser> kUserMembers = {
    {"user_principal_name", &TLdapUser::user_principal_name},
    {"display_name", &TLdapUser::display_name},
    {"mail", &TLdapUser::mail},
    {"pwd_last_set", &TLdapUser::pwd_last_set, " DateTime", DateOrZeroFromPy},
    {"last_logon", &TLdapUser::last_logon, " DateTime", DateOrZeroFromPy},
    {"member_of", &TLdapUser::member_of},
    {"user_account_control", &TLdapUser::user_account_control, " enum USER_ACCOUNT_CONTROL_*"},
    {"primary_group_id", &TLdapUser::primary_group_id},
};

void InitUser(TLdapUser& self, const TArguments& call) {
  TLdapUser given;
  PyObject *password_set = nullptr, *logon = nullptr, *member_of = nullptr, *control = nullptr,
           *common = nullptr;
  int group_id = 0;
  call.Parse(
      "|sssOOOOiO:TPyLdapUser.__init__(self, user_principal_name : str = \"\", display_name : str = \"\", "
      "mail : str = \"\", pwd_last_set : DateTime = \"\", last_logon : DateTime = \"\", member_of : "
      "List[str] = [], user_account_control : List[int] = [], primary_group_id : int = 0, a_ldap_object : "
      "LdapObject = None)",
      {"user_principal_name", "display_name", "mail", "pwd_last_set", "last_logon", "member_of",
       "user_account_control", "primary_group_id", "a_ldap_object"},
      given.user_principal_name, given.display_name, given.mail, password_set, logon, member_of, control,
      group_id, common);
  if (!IsListIfGiven(member_of) || !IsListIfGiven(control) || !IsObjectIfGiven(common)) {
    throw EError("member_of and user_account_control must be a list. a_ldap_object must be a PyLdapObject ");
  }
  given.pwd_last_set = DateTimeFromPyOrZero(password_set);
  given.last_logon = DateTimeFromPyOrZero(logon);
  StoreIfGiven(member_of, given.member_of);
  StoreIfGiven(control, given.user_account_control);
  given.primary_group_id = GroupIdOf(group_id);
  SetCommonPart(given, common);
  self = std::move(given);
}

PyRef UserItem(TLdapUser& self, PyObject* key) {
  const std::string name = StringFromPy(key);
  if (name == "user_account_control") return ToPy(StrJoin(self.user_account_control.ShortNames(), ","));
  const auto* member = FindMember(kUserMembers, name);
  return member ? member->get(self) : None();
}

PyRef UserKeys(TLdapUser&, const TArguments&) { return MemberNames(kUserMembers); }

PyRef UserRepr(TLdapUser& self) {
  return ToPy(Format(
      "{Primary_group_id : %, member_of : %, userPrincipalName : %, displayName : %, mail : %, "
      "pwd_last_set : %, "
      "last_logon : %, userAccountControl : %, ldap_object : %}",
      self.primary_group_id, StrJoin(self.member_of, ", "), self.user_principal_name, self.display_name,
      self.mail, LocaleDateTimeText(self.pwd_last_set), LocaleDateTimeText(self.last_logon),
      FlagsText(self.user_account_control.Ordinals(), "USER_ACCOUNT_CONTROL_", kAccountControlNames),
      ObjectText(self)));
}

// PyLdapGroup

const TMembers<TLdapGroup> kGroupMembers = {
    {"primary_group_id", &TLdapGroup::primary_group_id},
    {"group_type", &TLdapGroup::group_type, " enum GROUP_TYPE_*"},
    {"member", &TLdapGroup::member},
    {"ldap_object", "", GetCommonPart, SetCommonPart},
};

void InitGroup(TLdapGroup& self, const TArguments& call) {
  int group_id = 0;
  PyObject *types = nullptr, *members = nullptr, *common = nullptr;
  call.Parse(
      "|iOOO:TPyLdapGroup.__init__(self, primary_group_id : int = 0, group_type : List[int] = [], member : "
      "List[str] = [], a_ldap_object : LdapObject = None)",
      {"primary_group_id", "group_type", "member", "a_ldap_object"}, group_id, types, members, common);
  if (!IsListIfGiven(types) || !IsListIfGiven(members) || !IsObjectIfGiven(common)) {
    throw EError("group_type, member must be list. a_ldap_object must be a PyLdapObject");
  }
  TLdapGroup given;
  given.primary_group_id = GroupIdOf(group_id);
  StoreIfGiven(types, given.group_type);
  StoreIfGiven(members, given.member);
  SetCommonPart(given, common);
  self = std::move(given);
}

PyRef GroupRepr(TLdapGroup& self) {
  return ToPy(Format("{Primary_group_id : %, member : %, group_type : %, ldap_object : %}",
                     self.primary_group_id, StrJoin(self.member, ", "),
                     FlagsText(self.group_type.Ordinals(), "GROUP_TYPE_", kGroupTypeNames),
                     ObjectText(self)));
}

}  // namespace

void AddAccountTypes(TPythonModule& module) {
  TLdapType<TLdapObject> object("PyLdapObject",
                                "High-level information of a User or Group object in the LDAP database\n\n"
                                "        Attributes:\n"
                                "            sAMAccountName (str):\n"
                                "            distinguished_name (str):\n"
                                "            canonical_name (str):\n"
                                "            name (str):\n"
                                "            CN (str):\n"
                                "            description (str):\n"
                                "            object_sid (str):\n"
                                "            object_guid (str):\n"
                                "            when_created (str): DateTime\n"
                                "            when_changed (str): DateTime\n"
                                "            custom_names (List[str]):\n"
                                "            custom_values (List[str]):\n"
                                "    ");
  AddMembers(object, kObjectMembers);
  object.Init<InitObject>().Repr<ObjectRepr>().AddTo(module);

  TLdapType<TLdapUser> user("PyLdapUser",
                            " high-level information of a User in the LDAP database\n"
                            "    - inherit from TLdapGroup to share some common fields\n"
                            "    - some of the fields are only populated if the User matches the logged one\n"
                            "    - note that \"memberof\" array won't include nested groups - use rather the "
                            "rather the get_is_member_of() method or TLdapCheckMember class instead\n\n"
                            "        Attributes:\n"
                            "            user_principal_name (str):\n"
                            "            display_name (str):\n"
                            "            mail (str):\n"
                            "            pwd_last_set (str): DateTime\n"
                            "            last_logon (str): DateTime\n"
                            "            member_of (List[str]):\n"
                            "            user_account_control (int): enum USER_ACCOUNT_CONTROL_*\n"
                            "            primary_group_id (int):\n"
                            "            ldap_object (LdapObject):\n"
                            "    ");
  AddMembers(user, kUserMembers);
  user.Attribute("ldap_object", "", GetCommonPart, SetCommonPart)
      .Init<InitUser>()
      .Repr<UserRepr>()
      .GetItem<UserItem>()
      .Positional<UserKeys>("keys", "The names of the user's items.")
      .AddTo(module);

  TLdapType<TLdapGroup> group("PyLdapGroup",
                              "high-level information of a Group in the LDAP database\n"
                              "    - note that \"member\" array won't include nested groups - use rather the "
                              "get_is_member_of() method  class instead\n\n"
                              "        Attributes:\n"
                              "            primary_group_id (int):\n"
                              "            group_type (int): enum GROUP_TYPE_*\n"
                              "            member (List[str]):\n"
                              "            ldap_object (LdapObject):\n"
                              "    ");
  AddMembers(group, kGroupMembers);
  group.Init<InitGroup>().Repr<GroupRepr>().AddTo(module);
}

}  // namespace zorv::pyldap
