/*
 * Holds directory entries as attributes with raw values, and converts these to readable text, JSON
 * or BER. TLdapResult::Parse fills the attributes of one entry, and TLdapResultList gathers
 * entries and extracts names or values across them. An attribute's type follows from its name and
 * steers the conversions; it also decides whether Clear wipes the values, so name, type and values
 * have to stay in step.
 */
#include "directory/ldap/results.h"

#include "directory/ldap/errors.h"
#include "directory/ldap/names.h"

namespace zorv {

TLdapAttribute::TLdapAttribute(std::string_view attribute_name) {
  const TAttributeName known = LookUpAttribute(attribute_name);
  name = known.name;
  type = known.type;
}

// The parameter is the new value and leaves with the old ones; its destructor then wipes them if
// they were passwords, which needs the type swapped along.
TLdapAttribute& TLdapAttribute::operator=(TLdapAttribute other) noexcept {
  name.swap(other.name);
  std::swap(type, other.type);
  values.swap(other.values);
  return *this;
}

void TLdapAttribute::Add(std::string_view value, TLdapAddOption option) {
  if (option == aoKeepExisting && !values.empty()) return;
  if (option == aoNoDuplicateValue && TextInList(value, values)) return;
  // The value may be a view into this very attribute, so it is copied before Clear wipes or frees
  // what it points to.
  std::string copy(value);
  if (option == aoReplaceValue) Clear();
  values.push_back(std::move(copy));
}

void TLdapAttribute::AddFrom(const TLdapAttribute& other) {
  values.insert(values.end(), other.values.begin(), other.values.end());
}

void TLdapAttribute::Clear() {
  // Wiping has to come before clear(), which would release the strings with their content.
  if (type == atUnicodePwd) std::ranges::for_each(values, Wipe);
  values.clear();
}

std::string TLdapAttribute::GetReadable(size_t index) const {
  return index < values.size() ? AttributeValueMakeReadable(values[index], AttrTypeStorage(type)) : "";
}

TStrings TLdapAttribute::GetAllReadable() const {
  TStrings texts;
  for (size_t i = 0; i < values.size(); ++i) texts.push_back(GetReadable(i));
  return texts;
}

TJson TLdapAttribute::GetVariant(TLdapResultOptions options, std::string_view domain_sid) const {
  const auto convert = [&](const std::string& value) {
    return AttributeValueToVariant(value, AttrTypeStorage(type), options, domain_sid);
  };
  const bool always_array =
      options.Has(roAllValuesAsArray) || (options.Has(roKnownValuesAsArray) && IsMultiValued(type));
  // No value at all gives an empty array, not null.
  if (values.size() == 1 && !always_array) return convert(values.front());
  TJsonArray items;
  items.reserve(values.size());
  for (const std::string& value : values) items.push_back(convert(value));
  return items;
}

std::string TLdapAttribute::ToBer() const {
  std::string set;
  // The encoded values may be a password, so the intermediate texts are held in TSecret; the
  // returned string is a plain one.
  for (const std::string& value : values) set += TSecret(BerText(value)).Reveal();
  return BerSequence({BerText(name), TSecret(Ber(kBerSet, {TSecret(std::move(set)).Reveal()})).Reveal()});
}

const TLdapAttribute* TLdapAttributeList::Find(std::string_view name) const {
  const auto found =
      std::ranges::find_if(items_, [&](const auto& item) { return SameText(item.name, name); });
  return found == items_.end() ? nullptr : &*found;
}

TLdapAttribute* TLdapAttributeList::Find(std::string_view name) {
  return const_cast<TLdapAttribute*>(std::as_const(*this).Find(name));
}

const TLdapAttribute* TLdapAttributeList::Find(TLdapAttributeType type) const {
  const auto found = std::ranges::find(items_, type, &TLdapAttribute::type);
  // Unknown names share atUndefined, so a search for it would give an arbitrary attribute.
  return found == items_.end() || type == atUndefined ? nullptr : &*found;
}

const TLdapAttribute* TLdapAttributeList::FindRanged(std::string_view name) const {
  // The semicolon also keeps a ranged "memberOf" from matching "member".
  const std::string start = std::string(name) + ';';
  const auto found =
      std::ranges::find_if(items_, [&](const auto& item) { return StartsWithIgnoreCase(item.name, start); });
  return found == items_.end() ? nullptr : &*found;
}

TLdapAttribute& TLdapAttributeList::Add(std::string_view name) {
  if (name.empty()) throw ELdap("Unexpected TLdapAttributeList.Add('')");
  TLdapAttribute* present = Find(name);
  return present ? *present : items_.emplace_back(name);
}

TLdapAttribute& TLdapAttributeList::Add(TLdapAttributeType type) {
  if (type == atUndefined) throw ELdap("TLdapAttributeList.Add(atUndefined)");
  return Add(AttrTypeName(type));
}

void TLdapAttributeList::SetUserAccountControl(TUserAccountControls flags) {
  // The directory keeps this as a signed 32-bit number, so a set top bit must come out as a minus:
  // 0x80000000 is "-2147483648".
  Add(atUserAccountControl).Add(std::to_string(static_cast<int32_t>(flags.ToInteger())), aoReplaceValue);
}

void TLdapAttributeList::AddUnicodePwd(const TSecret& password) {
  Add(atUnicodePwd).Add(UnicodePwdValue(password).Reveal());
}

TLdapResult TLdapResult::Parse(TBerReader entry) {
  TLdapResult result{std::string(entry.Read())};
  for (TBerReader list = entry.Enter(); !list.AtEnd();) {
    TBerReader fields = list.Enter();
    const std::string_view name = fields.Read();
    // Checked here since Add would raise ELdap, and not EMalformedBer.
    if (name.empty()) throw EMalformedBer("an attribute has no name");
    // A name that comes twice adds to the same attribute, as Add gives the one present.
    TStrings& values = result.attributes.Add(name).values;
    for (TBerReader set = fields.Enter(kBerSet); !set.AtEnd();) values.emplace_back(set.Read());
  }
  return result;
}

std::string TLdapResult::CanonicalName() const { return DNToCN(object_name, TOnBadName::GiveNothing); }

TLdapResult& TLdapResultList::Add(TLdapResult result) {
  // The reference is to the shared entry, so it stays valid when items grows.
  return *items.emplace_back(std::make_shared<TLdapResult>(std::move(result)));
}

TLdapResult& TLdapResultList::FindOrAdd(std::string_view dn) {
  const auto found = std::ranges::find(items, dn, &TLdapResult::object_name);
  return found == items.end() ? Add({std::string(dn)}) : **found;
}

TStrings TLdapResultList::ObjectNames(bool canonical, bool sorted) const {
  TStrings names;
  for (const auto& item : items) names.push_back(canonical ? item->CanonicalName() : item->object_name);
  if (sorted) std::ranges::sort(names);
  return names;
}

TStrings TLdapResultList::ExtractAttributeValues(std::string_view name, TStrings* object_names) const {
  TStrings values;
  for (const auto& item : items) {
    const TLdapAttribute* attribute = item->attributes.Find(name);
    if (!attribute || attribute->values.empty()) continue;
    values.push_back(attribute->GetReadable());
    if (object_names) object_names->push_back(item->object_name);
  }
  // Sorting would break the pairing with object_names, so it is left out when these are wanted.
  if (!object_names) std::ranges::sort(values);
  return values;
}

}  // namespace zorv
