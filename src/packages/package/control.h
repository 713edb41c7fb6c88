#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "packages/package/errors.h"

namespace zorv {

// The standard attributes, in the order of the control text. They are also the ones that are signed.
TStrings BuildControlAttributeOrder();

struct TControlTextOptions {
  bool with_file_attributes = false;  // "filename", "size" and "md5sum"
  bool with_absent_signature = false;
};

// What describes a package: ordered attributes, of which the standard ones make up its control text.
class TPackageControl {
 public:
  explicit TPackageControl(std::string_view package = {}, std::string_view version = "0",
                           std::string_view section = "base");

  // Every standard attribute is then there, empty but for "architecture" and "priority".
  void Clear();
  bool GetModified() const { return modified_; }
  void ClearModified() { modified_ = false; }

  const TJsonObject& GetAttributesData() const { return attributes_; }
  bool HasAttribute(std::string_view name) const { return attributes_.Has(name); }
  bool HasAttributes(const TStrings& names) const;

  // The fallback stands in for a text that is empty, a list that is absent and a value that is no integer.
  std::string GetAttribute(std::string_view name, std::string_view fallback = {}) const;
  TStrings GetListAttribute(std::string_view name, const TStrings& fallback = {}) const;
  int64_t GetIntAttribute(std::string_view name, int64_t fallback = 0) const;

  // A null value deletes the attribute. All three tell whether it was there.
  bool SetAttribute(std::string_view name, TJson value);
  bool UpdateAttributeValue(std::string_view name, TJson value);  // never creates one
  bool DeleteAttribute(std::string_view name);
  int DeleteAttributes(const TStrings& names);
  void SetListAttribute(std::string_view name, const TStrings& items);
  // Name, value, name, value.
  void SetAttributesFromArray(const TJsonArray& pairs);
  // False for anything but an object with members.
  bool SetAttributesFromDoc(const TJson& document);

  // Sets the attributes of the text's first record; false when it has none.
  bool ParseControlText(std::string_view text);
  std::string AsControlText(const TControlTextOptions& options = {}) const;

  std::string GetPackage() const { return GetAttribute("package"); }
  std::string GetVersion() const { return GetAttribute("version"); }
  std::string GetSection() const { return GetAttribute("section"); }
  std::string GetMaturity() const { return GetAttribute("maturity", "PROD"); }
  std::string GetTargetOs() const { return GetAttribute("target_os", "all"); }
  std::string GetPackageUuid() const { return GetAttribute("package_uuid"); }
  std::string GetFilename() const { return GetAttribute("filename"); }
  // "name(=version)", as messages name a package.
  std::string GetAsRequirement() const;

  // The plain description stands in for one that is missing in that language.
  std::string GetLocalizedDescription(std::string_view language = {}) const;
  void SetLocalizedDescription(std::string_view language, std::string_view text);

  // Zero when there is none; a text that is no date raises. To the setter, zero is now.
  TDateTime GetSignatureDate() const;
  void SetSignatureDate(TDateTime date);

  // What is added to one of the two lists leaves the other.
  void AddDepends(const TStrings& names) { AddToList("depends", names, "conflicts"); }
  void AddConflicts(const TStrings& names) { AddToList("conflicts", names, "depends"); }
  void RemoveDepends(const TStrings& names) { RemoveFromList("depends", names); }
  void RemoveConflicts(const TStrings& names) { RemoveFromList("conflicts", names); }

 private:
  void AddToList(std::string_view list, const TStrings& names, std::string_view opposite);
  void RemoveFromList(std::string_view list, const TStrings& names);

  TJsonObject attributes_;
  bool modified_ = false;
};

}  // namespace zorv
