/*
 * Keeps a package's attributes as ordered JSON values and converts them from and to control text.
 * Clear lays down the standard attributes, and later changes all pass through SetAttribute or
 * DeleteAttribute, which raise the modified flag. List attributes are comma-separated texts that
 * are split on reading and joined again on writing. Parsing merges a record into what is already
 * there, while writing goes by the standard order and not by the order of the stored attributes.
 */
#include "packages/package/control.h"

#include "base/format.h"
#include "base/string_lists.h"
#include "common/date_texts.h"
#include "common/packages_index.h"

namespace zorv {
namespace {

// clang-format off
constexpr std::string_view kStandardAttributes[] = {
    "package", "version", "architecture", "section", "priority",

    "name", "categories", "maintainer", "description", "depends", "conflicts", "maturity", "locale",
    "target_os", "min_zorv_version", "sources", "installed_size", "impacted_process", "description_fr",
    "description_pl", "description_de", "description_es", "description_pt", "description_it", "description_nl",
    "description_ru", "audit_schedule", "editor", "keywords", "licence", "homepage", "package_uuid",
    "valid_from", "valid_until", "forced_install_on", "changelog", "min_os_version", "max_os_version",
    "icon_sha256sum",

    "signer", "signer_fingerprint", "signature_date", "signed_attributes"};
// clang-format on

std::string DescriptionName(std::string_view language) {
  // "fr" gives "description_fr", and no language gives "description".
  return language.empty() ? "description" : Format("description_%", language);
}

// A line that starts with a space continues the attribute above it. "\r\n" has to be replaced
// before the lone "\r", or it would count as two breaks; "a\r\nb" ends as "a\n b".
std::string WithContinuationLines(std::string_view value) {
  return ReplaceAll(ReplaceAll(ReplaceAll(value, "\r\n", "\n"), "\r", "\n"), "\n", "\n ");
}

}  // namespace

TStrings BuildControlAttributeOrder() {
  return TStrings(std::begin(kStandardAttributes), std::end(kStandardAttributes));
}

TPackageControl::TPackageControl(std::string_view package, std::string_view version,
                                 std::string_view section) {
  // Has to come first, since it would wipe the three values. With the default arguments the object
  // then starts as modified, because version "0" replaces an empty text.
  Clear();
  SetAttributesFromArray({"package", package, "version", version, "section", section});
}

void TPackageControl::Clear() {
  attributes_ = {};
  for (const std::string_view name : kStandardAttributes) attributes_.Set(name, "");
  attributes_.Set("architecture", "all");
  attributes_.Set("priority", "optional");
  modified_ = false;
}

bool TPackageControl::HasAttributes(const TStrings& names) const {
  // True for an empty list of names.
  return std::ranges::all_of(names, [&](const std::string& name) { return HasAttribute(name); });
}

std::string TPackageControl::GetAttribute(std::string_view name, std::string_view fallback) const {
  // After Clear "maturity" is there but empty, so GetMaturity still gives "PROD".
  const std::string text = attributes_[name].AsText();
  return text.empty() ? std::string(fallback) : text;
}

TStrings TPackageControl::GetListAttribute(std::string_view name, const TStrings& fallback) const {
  // Presence decides here, not content: an attribute that is there with an empty text is split and
  // does not give the fallback.
  return HasAttribute(name) ? StrSplit(GetAttribute(name), ",") : fallback;
}

int64_t TPackageControl::GetIntAttribute(std::string_view name, int64_t fallback) const {
  // Only a value stored as an integer counts; the text "42" gives the fallback.
  const int64_t* number = attributes_[name].If<int64_t>();
  return number ? *number : fallback;
}

bool TPackageControl::SetAttribute(std::string_view name, TJson value) {
  if (value.IsNull()) return DeleteAttribute(name);
  const bool existed = HasAttribute(name);
  const TJson& old = attributes_[name];
  // The type counts as well as the value, so replacing the text "1" by the number 1 is a change.
  // This must be settled before Set, since "old" is only a reference to the stored value.
  if (old.Value().index() != value.Value().index() || old != value) modified_ = true;
  attributes_.Set(name, std::move(value));
  return existed;
}

bool TPackageControl::UpdateAttributeValue(std::string_view name, TJson value) {
  return HasAttribute(name) && SetAttribute(name, std::move(value));
}

bool TPackageControl::DeleteAttribute(std::string_view name) {
  const bool existed = attributes_.Remove(name);
  if (existed) modified_ = true;
  return existed;
}

int TPackageControl::DeleteAttributes(const TStrings& names) {
  int count = 0;
  // The result adds as 0 or 1, so a name that is absent or comes a second time is not counted.
  for (const std::string& name : names) count += DeleteAttribute(name);
  return count;
}

void TPackageControl::SetListAttribute(std::string_view name, const TStrings& items) {
  // An empty list leaves an empty text, not an absent attribute. An item that contains a comma
  // would be read back as two.
  SetAttribute(name, StrJoin(items, ","));
}

void TPackageControl::SetAttributesFromArray(const TJsonArray& pairs) {
  // Tested before the loop, so an odd count raises with nothing set, and i + 1 stays in range.
  if (pairs.size() % 2 != 0) throw EZorvPackage("Odd number of arguments sent to SetAttributesFromArray");
  for (size_t i = 0; i < pairs.size(); i += 2) SetAttribute(pairs[i].AsText(), pairs[i + 1]);
}

bool TPackageControl::SetAttributesFromDoc(const TJson& document) {
  for (const auto& [name, value] : document.Members()) SetAttribute(name, value);
  return !document.Members().empty();
}

bool TPackageControl::ParseControlText(std::string_view text) {
  // An editor's byte-order mark would hide the first attribute, which signing would then drop.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const TJsonArray records = ParsePackagesIndexToDocVariant(text);
  // Attributes that the record lacks keep their values, so a caller who wants only those of the
  // text has to call Clear first.
  return !records.empty() && SetAttributesFromDoc(records.front());
}

std::string TPackageControl::AsControlText(const TControlTextOptions& options) const {
  TStrings names = BuildControlAttributeOrder();
  if (options.with_file_attributes) names.insert(names.end(), {"filename", "size", "md5sum"});
  if (options.with_absent_signature || HasAttribute("signature")) names.emplace_back("signature");
  std::string text;
  for (const std::string& name : names) {
    // Names are padded to 18 columns: "version" gets 11 spaces before its colon. Attributes
    // outside the list of names are left out of the text.
    text += Format("%: %\n", PadRightUtf8(name, 18), WithContinuationLines(GetAttribute(name)));
  }
  // Takes off the last line break, and also the space after the colon when the last attribute is
  // empty.
  return std::string(Trim(text));
}

std::string TPackageControl::GetAsRequirement() const { return Format("%(=%)", GetPackage(), GetVersion()); }

std::string TPackageControl::GetLocalizedDescription(std::string_view language) const {
  return GetAttribute(DescriptionName(language), GetAttribute("description"));
}

void TPackageControl::SetLocalizedDescription(std::string_view language, std::string_view text) {
  SetAttribute(DescriptionName(language), text);
}

TDateTime TPackageControl::GetSignatureDate() const {
  const std::string text = GetAttribute("signature_date");
  // The length tells the two forms apart: "2024-01-31T10:15:00" has 19 characters and goes to the
  // first parser, while the compact form, and an empty text, go to the second.
  return text.size() > 15 ? ParseDateTimeText(text) : ParseCompactDateTime(text);
}

void TPackageControl::SetSignatureDate(TDateTime date) {
  SetAttribute("signature_date",
               DateTimeToIsoText(date, {.empty_when_out_of_range = true, .with_fraction = true}));
}

void TPackageControl::AddToList(std::string_view list, const TStrings& names, std::string_view opposite) {
  TStrings items = GetListAttribute(list);
  StrArrayAddUnique(items, names);
  SetListAttribute(list, items);
  // Takes out the whole new list, not just the added names. With "a" in both lists, adding "c" to
  // one also removes "a" from the other.
  RemoveFromList(opposite, items);
}

void TPackageControl::RemoveFromList(std::string_view list, const TStrings& names) {
  TStrings items = GetListAttribute(list);
  StrArrayRemoveAll(items, names);
  // A list that was absent becomes an empty attribute here.
  SetListAttribute(list, items);
}

}  // namespace zorv
