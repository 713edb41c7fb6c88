#pragma once

#include "winupdate/params.h"

namespace zorv {

// Which updates may be installed. Every comparison is exact.
struct TZorvWUARules {
  void LoadFromIni(const THyxInifiles& ini, std::string_view section);
  void LoadFromDB(TZorvLocalDB& database);
  void MergeFromDoc(const TJson& document);
  // A file that cannot be used is logged and ignored.
  void MergeFromFile(const std::string& path);
  TJsonObject AsJson() const;

  bool IsUpdateAllowed(const TAgentValue& update) const;

  TStrings allowed_products;
  TStrings allowed_classifications;
  TStrings allowed_severities;
  TStrings allowed_updates;
  TStrings forbidden_updates;
  TStrings allowed_kbs;
  TStrings forbidden_kbs;
  bool default_allow = false;
  bool include_potentially_superseded_updates = false;
};

}  // namespace zorv
