#include "directory/ldap/document.h"

#include <bit>

#include "directory/identifiers.h"
#include "directory/ldap/errors.h"
#include "directory/ldap/names.h"

namespace zorv {
namespace {

// Leaves room below an entry's place for its fields and their arrays.
constexpr size_t kMaxLevels = kMaxJsonDepth - 8;

// The member of an object, which becomes an object if it is none.
TJson& Child(TJson& parent, std::string_view name) {
  TJson* child = parent.If<TJsonObject>()->Find(name);
  return child && child->IsObject() ? *child : parent.Set(name, TJsonObject());
}

void CheckOptions(TLdapResultOptions options) {
  const auto count = [&](TLdapResultOptions among) { return std::popcount(options.Bits() & among.Bits()); };
  if (count({roNoDCAtRoot, roObjectNameAtRoot, roObjectNameWithoutDCAtRoot, roCanonicalNameAtRoot,
             roCommonNameAtRoot}) > 1) {
    throw ELdap(
        "TLdapResultList.AppendTo: roNoDCAtRoot, roObjectNameAtRoot, roObjectNameWithoutDCAtRoot, "
        "roCanonicalNameAtRoot and roCommonNameAtRoot are exclusive");
  }
  if (options.Has(roRawValues) && count({roRawBoolean, roRawUac, roRawFlags, roRawGroupType, roRawAccountType,
                                         roRawEncryptionTypes}) > 0) {
    throw ELdap("TLdapResultList.AppendTo: roRawValues and other roRaw* options are exclusive");
  }
}

}  // namespace

TLdapDocument::TLdapDocument(TLdapResultOptions options, std::string attribute_field, std::string domain_sid)
    : options_(options),
      attribute_field_(std::move(attribute_field)),
      domain_sid_(options.Has(roNoSddlDomainRid) ? "" : std::move(domain_sid)) {
  CheckOptions(options);
}

TJson& TLdapDocument::PlaceOf(const std::string& dn) {
  const auto parts =
      options_.Has(roObjectNameAtRoot) ? std::nullopt : ParseDNParts(dn, TOnBadName::GiveNothing);
  if (!parts || parts->ou.size() + parts->cn.size() > kMaxLevels) return Child(root_, dn);
  if (options_.Has(roObjectNameWithoutDCAtRoot)) return Child(root_, parts->CanonicalPath());
  if (options_.Has(roCanonicalNameAtRoot)) return Child(root_, parts->Canonical());
  if (options_.Has(roCommonNameAtRoot)) {
    return Child(root_, StrJoin(TStrings(parts->cn.rbegin(), parts->cn.rend()), "/"));
  }
  TJson* place = options_.Has(roNoDCAtRoot) ? &root_ : &Child(root_, StrJoin(parts->dc, "."));
  for (const std::string& level : parts->Path()) place = &Child(*place, level);
  return *place;
}

TJson& TLdapDocument::FieldsOf(const std::string& dn) {
  return attribute_field_ == "*" ? PlaceOf(dn) : Child(PlaceOf(dn), attribute_field_);
}

void TLdapDocument::Append(const TLdapResultList& results) {
  for (const auto& entry : results.items) {
    if (entry->object_name.empty()) continue;
    if (attribute_field_.empty()) {
      PlaceOf(entry->object_name);
      continue;
    }
    if (domain_sid_.empty() && !options_.Has(roNoSddlDomainRid)) {
      const TLdapAttribute* sid = entry->attributes.Find(atObjectSid);
      if (sid && !sid->values.empty()) domain_sid_ = DomainOfSid(sid->values.front());
    }
    TJson& fields = FieldsOf(entry->object_name);
    if (!options_.Has(roNoObjectName)) fields.Set("objectName", entry->object_name);
    if (options_.Has(roWithCanonicalName)) fields.Set("canonicalName", entry->CanonicalName());
    for (const TLdapAttribute& attribute : entry->attributes) {
      fields.Set(attribute.name, attribute.GetVariant(options_, domain_sid_));
    }
  }
}

void TLdapDocument::SetAttribute(const std::string& dn, const TLdapAttribute& attribute) {
  FieldsOf(dn).Set(attribute.name, attribute.GetVariant(options_, domain_sid_));
}

TJson TLdapDocument::Finish() && {
  if (!options_.Has(roSortByName)) return std::move(root_);
  TJsonObject& members = *root_.If<TJsonObject>();
  TStrings names = members.Names();
  std::ranges::stable_sort(names, TLessIgnoreCase());
  TJsonObject sorted;
  for (const std::string& name : names) sorted.Set(name, std::move(*members.Find(name)));
  return sorted;
}

}  // namespace zorv
