#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/secret.h"

namespace zorv {

class THyxInifiles;

// What is configured about a repository. Fields are named as their keys in the settings file.
struct TRepoSettings {
  // Reads the section over what is set. A time-out in seconds is written back in milliseconds.
  void LoadFromIni(const std::string& path, std::string_view section);
  // The same from a file read already, so that several sections come from one version of it.
  void LoadFromIni(const THyxInifiles& ini, const std::string& path, std::string_view section);
  // Writes the keys that differ; never "head_timeout", nor a token.
  void SaveToIni(const std::string& path, std::string_view section) const;
  // Without passwords and tokens.
  TJson AsJson() const;

  // These have no key.
  std::string name;             // empty: made of the URL
  std::string local_root_path;  // the cache folder; empty: one in the user's configuration folder
  bool keep_untrusted = false;
  TSecret alternate_auth_token;

  std::string repo_url;
  std::string http_proxy;
  std::string verify_cert = "1";
  std::string public_certs_dir;  // of those who may sign packages
  std::string client_certificate;
  std::string client_private_key;
  int32_t timeout = 4000;  // both in milliseconds
  int32_t head_timeout = 1000;
  TSecret client_token;
  std::string client_user;
  std::string client_password;  // both in the protected form
  std::string proxy_user;
  std::string proxy_password;
  std::string spn_domain;
  std::string alternate_packages_index_url;
  std::string alternate_import_endpoint;
  std::string alternate_status_endpoint;
};

// Stores a password in a form that only the current user can read back. A field that holds it already stays.
void ProtectPassword(std::string& field, const TSecret& password);
TSecret RevealPassword(std::string_view field);

}  // namespace zorv
