#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/secret.h"

namespace zorv {

// Fields are named as their settings, in whose names the case does not count.
struct TOpenIdSettings {
  static bool IsSetting(std::string_view name);
  // Null for a name that is no setting.
  TJson Get(std::string_view name) const;
  // Ignores a name that is no setting. Raises EConvertError when a number is due and the value is none.
  void Set(std::string_view name, const TJson& value);

  // Both leave alone the settings that they do not find, or cannot read.
  void LoadFromJson(const TJsonObject& members);
  // A JSON file, or a section of an ini file. False when it cannot be read.
  bool LoadFromFile(const std::string& path, std::string_view section = "openid");

  std::string scope = "openid";
  std::string issuer;
  std::string redirect_uri = "http://127.0.0.1:8095/callback";
  std::string username_key = "preferred_username";
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::string userinfo_endpoint;
  std::string introspection_endpoint;
  std::string end_session_endpoint;
  std::string client_id;
  TSecret client_secret;
  std::string http_proxy;
  std::string verify_cert;
  int32_t callback_timeout = 60;  // seconds
  std::string useragent_message =
      "<!DOCTYPE html>\r\n<html>\r\n<body>\r\n"
      "<script>setTimeout(function() { window.close(); }, 5000);</script>\r\n"
      "You can close this window.\r\n</body>\r\n</html>";
};

}  // namespace zorv
