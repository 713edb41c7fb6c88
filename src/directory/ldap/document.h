#pragma once

#include <string>

#include "directory/ldap/results.h"

namespace zorv {

// Gathers entries in one JSON object, in the shape that the options choose.
class TLdapDocument {
 public:
  // An entry's attributes go under `attribute_field`: with "*" straight into its place, with "" nowhere.
  // Without a domain's SID text, the first entry that has one gives it. Clashing options raise ELdap.
  explicit TLdapDocument(TLdapResultOptions options, std::string attribute_field = "*",
                         std::string domain_sid = {});

  void Append(const TLdapResultList& results);
  void SetAttribute(const std::string& dn, const TLdapAttribute& attribute);
  TJson Finish() &&;

 private:
  TJson& PlaceOf(const std::string& dn);
  TJson& FieldsOf(const std::string& dn);

  TLdapResultOptions options_;
  std::string attribute_field_;
  std::string domain_sid_;
  TJson root_ = TJsonObject();
};

}  // namespace zorv
