// Attributes, entries, and the entries of a search.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "directory/ldap/ber.h"
#include "directory/ldap/flags.h"
#include "directory/ldap/values.h"

namespace zorv {

ZORV_NAMED_ENUM(TLdapAddOption, aoAlways, aoAlwaysFast, aoReplaceValue, aoKeepExisting, aoNoDuplicateValue)

// The values of a password attribute are overwritten when they go.
struct TLdapAttribute {
  // The type follows from the name.
  explicit TLdapAttribute(std::string_view attribute_name);
  TLdapAttribute(const TLdapAttribute&) = default;
  TLdapAttribute(TLdapAttribute&&) noexcept = default;
  TLdapAttribute& operator=(TLdapAttribute other) noexcept;
  ~TLdapAttribute() { Clear(); }

  void Add(std::string_view value, TLdapAddOption option = aoAlways);
  void AddFrom(const TLdapAttribute& other);
  void Clear();

  // Empty when there is no such value.
  std::string GetReadable(size_t index = 0) const;
  TStrings GetAllReadable() const;
  // A single value, or an array.
  TJson GetVariant(TLdapResultOptions options, std::string_view domain_sid = {}) const;
  // The PartialAttribute.
  std::string ToBer() const;

  std::string name;
  TLdapAttributeType type = atUndefined;
  TStrings values;  // as stored
};

// Names are compared without regard to case. Pointers and references last until the next Add or Delete.
class TLdapAttributeList {
 public:
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  const TLdapAttribute& operator[](size_t position) const { return items_[position]; }

  const TLdapAttribute* Find(std::string_view name) const;
  TLdapAttribute* Find(std::string_view name);
  const TLdapAttribute* Find(TLdapAttributeType type) const;
  // "member" finds "member;range=0-1499", and not "member" itself.
  const TLdapAttribute* FindRanged(std::string_view name) const;

  // The first value as a readable text, and all values; empty when there is none.
  std::string Get(const auto& name_or_type) const {
    const TLdapAttribute* attribute = Find(name_or_type);
    return attribute ? attribute->GetReadable() : "";
  }
  TStrings GetAll(const auto& name_or_type) const {
    const TLdapAttribute* attribute = Find(name_or_type);
    return attribute ? attribute->GetAllReadable() : TStrings();
  }

  // Gives the attribute of that name, which is appended if need be.
  TLdapAttribute& Add(std::string_view name);
  TLdapAttribute& Add(TLdapAttributeType type);
  void Delete(size_t position) { items_.erase(items_.begin() + static_cast<ptrdiff_t>(position)); }

  TGroupTypes GroupTypes() const { return TGroupTypes::FromText(Get(atGroupType)); }
  TUserAccountControls UserAccountControl() const {
    return TUserAccountControls::FromText(Get(atUserAccountControl));
  }
  void SetUserAccountControl(TUserAccountControls flags);
  void AddUnicodePwd(const TSecret& password);

 private:
  std::vector<TLdapAttribute> items_;
};

struct TLdapResult {
  // From the content of a SearchResultEntry. Raises EMalformedBer.
  static TLdapResult Parse(TBerReader entry);

  // Empty for a name with other components than CN, OU and DC.
  std::string CanonicalName() const;

  std::string object_name;
  TLdapAttributeList attributes;
};

// The entries are shared, so that one can outlive the next search.
struct TLdapResultList {
  TLdapResult& Add(TLdapResult result);
  // By the exact text of the name.
  TLdapResult& FindOrAdd(std::string_view dn);

  TStrings ObjectNames(bool canonical = false, bool sorted = true) const;
  // The first readable value of each entry that has one: sorted, or else in the order of the entries' names,
  // which are appended to `object_names`.
  TStrings ExtractAttributeValues(std::string_view name, TStrings* object_names = nullptr) const;

  std::vector<std::shared_ptr<TLdapResult>> items;
  std::chrono::microseconds elapsed{0};
  int64_t sent = 0;
  int64_t received = 0;
};

}  // namespace zorv
