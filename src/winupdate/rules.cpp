#include "winupdate/rules.h"

#include "base/json_text.h"
#include "base/string_lists.h"
#include "common/ini_file.h"
#include "platform/files.h"
#include "winupdate/log.h"
#include "winupdate/records.h"

namespace zorv {
namespace {

constexpr std::pair<const char*, TStrings TZorvWUARules::*> kLists[] = {
    {"allowed_products", &TZorvWUARules::allowed_products},
    {"allowed_classifications", &TZorvWUARules::allowed_classifications},
    {"allowed_severities", &TZorvWUARules::allowed_severities},
    {"allowed_updates", &TZorvWUARules::allowed_updates},
    {"forbidden_updates", &TZorvWUARules::forbidden_updates},
    {"allowed_kbs", &TZorvWUARules::allowed_kbs},
    {"forbidden_kbs", &TZorvWUARules::forbidden_kbs}};

constexpr std::pair<const char*, bool TZorvWUARules::*> kFlags[] = {
    {"default_allow", &TZorvWUARules::default_allow},
    {"include_potentially_superseded_updates", &TZorvWUARules::include_potentially_superseded_updates}};

}  // namespace

void TZorvWUARules::LoadFromIni(const THyxInifiles& ini, std::string_view section) {
  for (const auto& [key, list] : kLists) {
    const std::string value = ini.ReadString(section, key);
    const std::vector<std::string_view> items = Split(value, ",");
    (this->*list).assign(items.begin(), items.end());
  }
  for (const auto& [key, flag] : kFlags) this->*flag = ini.ReadBool(section, key, false);
}

void TZorvWUARules::LoadFromDB(TZorvLocalDB& database) {
  const TJson stored = StoredDocument(database, "zorvwua_rules");
  for (const auto& [key, list] : kLists) {
    if (stored.Members().Has(key)) (this->*list).clear();
    for (const TJson& item : stored[key].Items()) (this->*list).push_back(item.AsText());
  }
  for (const auto& [key, flag] : kFlags) this->*flag = stored[key].AsBoolean().value_or(this->*flag);
}

void TZorvWUARules::MergeFromDoc(const TJson& document) {
  if (!document.IsObject()) throw EError("Expected a dict doc variant");
  for (const auto& [key, list] : kLists) {
    for (const TJson& item : document[key].Items()) StrArrayAppend(this->*list, item.AsText(), true);
  }
  for (const auto& [key, flag] : kFlags) this->*flag = document[key].AsBoolean().value_or(this->*flag);
}

void TZorvWUARules::MergeFromFile(const std::string& path) {
  try {
    MergeFromDoc(ParseJson(FileToString(path)));
  } catch (const EError& error) {
    ZorvwuaLog().Log(sllError, "Unable to load rules from file %, rules ignored. %", path, error.what());
  }
}

TJsonObject TZorvWUARules::AsJson() const {
  TJsonObject members;
  for (const auto& [key, list] : kLists) members.Set(key, this->*list);
  for (const auto& [key, flag] : kFlags) members.Set(key, this->*flag);
  return members;
}

bool TZorvWUARules::IsUpdateAllowed(const TAgentValue& update) const {
  const std::string key = UpdateKey(update);
  if (TextInList(key, forbidden_updates) || TextInList(UpdateId(update), forbidden_updates)) return false;
  for (const std::string& number : update.Texts("KBArticleIDs")) {
    if (TextInList("KB" + number, forbidden_kbs)) return false;
    if (TextInList("KB" + number, allowed_kbs)) return true;
  }
  if (TextInList(key, allowed_updates)) return true;
  const TStrings products = CategoryNames(update, "Product");
  if (!products.empty() && TextInList(products.front(), allowed_products)) return true;
  if (TextInList(update.Text("MsrcSeverity"), allowed_severities)) return true;
  return default_allow ||
         !StrArrayIntersect(CategoryNames(update, "UpdateClassification"), allowed_classifications).empty();
}

}  // namespace zorv
