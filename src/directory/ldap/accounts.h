// Users, groups and memberships in Active Directory. What is not found, or cannot be searched for, comes back
// empty, and the client holds the reason. A name that is not valid raises ELdap.
#pragma once

#include <optional>

#include "directory/ldap/client.h"

namespace zorv {

ZORV_NAMED_ENUM(TObjectFilter, ofNone, ofAll, ofUsers, ofGroups, ofContacts, ofComputers,
                ofOrganizationalUnits, ofContainers, ofBuiltInContainers, ofDomain, ofTrustedDomain,
                ofGroupPolicies, ofServiceConnectionPoints, ofExpirableUsers)

struct TLdapObject {
  std::string sam_account_name;
  std::string distinguished_name;
  std::string canonical_name;
  std::string name;
  std::string cn;
  std::string description;
  std::string object_sid;
  std::string object_guid;
  TDateTime when_created;
  TDateTime when_changed;
  TStrings custom_names;
  TStrings custom_values;  // the first of each
};

struct TLdapUser : TLdapObject {
  std::string user_principal_name;
  std::string display_name;
  std::string mail;
  TDateTime pwd_last_set;
  TDateTime last_logon;
  TStrings member_of;
  TUserAccountControls user_account_control;
  uint32_t primary_group_id = 0;
};

struct TLdapGroup : TLdapObject {
  uint32_t primary_group_id = 0;  // the group's own relative identifier
  TGroupTypes group_type;
  TStrings member;
};

// Where to search, and what else must hold.
struct TSearchArea {
  bool operator==(const TSearchArea&) const = default;

  std::string base_dn;        // empty: the default naming context
  std::string custom_filter;  // terms that go into the filter as they are
};

// One account, by whichever of its names are given.
struct TAccountNames {
  std::string account_name;
  std::string dn;
  std::string principal_name;
};

std::string ObjectFilterFor(TObjectFilter kind, const TAccountNames& names,
                            std::string_view custom_filter = {});

struct TAccountListing {
  TSearchArea area;
  TLdapAttributeType attribute = atSamAccountName;  // the one that is listed
  std::string match;                                // a pattern for it, with "*"
  TStrings* object_names = nullptr;                 // receives the entries' names, in the same order
};

TStrings GetGroups(TLdapClient& client, TGroupTypes included, TGroupTypes excluded,
                   const TAccountListing& listing);
TStrings GetUsers(TLdapClient& client, TUserAccountControls included, TUserAccountControls excluded,
                  const TAccountListing& listing);

struct TAccountDetails {
  std::string base_dn;
  bool with_membership = false;  // a group's members, or a user's groups
  TStrings custom_names;
  std::vector<TLdapAttributeType> custom_types;
};

std::optional<TLdapGroup> GetGroupInfo(TLdapClient& client, const TAccountNames& names,
                                       const TAccountDetails& details);
std::optional<TLdapUser> GetUserInfo(TLdapClient& client, const TAccountNames& names,
                                     const TAccountDetails& details);

std::string GetGroupDN(TLdapClient& client, const std::string& account_name, const TSearchArea& area = {});
std::optional<uint32_t> GetGroupPrimaryID(TLdapClient& client, const TAccountNames& names,
                                          const TSearchArea& area = {});

struct TUserIdentity {
  std::string dn;
  std::string sid;
  std::optional<uint32_t> primary_group_id;
};

std::optional<TUserIdentity> GetUserDN(TLdapClient& client, const TAccountNames& names,
                                       const TSearchArea& area = {}, TObjectFilter kind = ofUsers);

struct TGroupNames {
  TStrings account_names;
  TStrings dns;
};

// The account names of those groups that have the user as a member. Nothing when none has, or a name is not
// valid.
std::optional<TStrings> GetIsMemberOfGroups(TLdapClient& client, const std::string& user_dn,
                                            const TGroupNames& groups, const TSearchArea& area = {},
                                            bool nested = true);

}  // namespace zorv
