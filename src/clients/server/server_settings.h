#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zorv {

// How a management server is reached.
struct TZorvServerSettings {
  // What is missing from the section comes from "global" for the proxy, the CA and the times; the URL stays,
  // and the rest takes its default.
  void LoadFromIni(const std::string& path, std::string_view section);
  // Writes only what differs from the file.
  void SaveToIni(const std::string& path, std::string_view section) const;
  // Applies the members that are there. A server certificate that the document carries is written into the
  // folder that `private_folder` gives.
  void LoadFromJson(const TJson& document, std::string_view section,
                    const std::function<std::string()>& private_folder);

  std::string url;  // without a trailing "/"
  std::string http_proxy;
  std::string ca_bundle = "1";  // a "verify_cert" text
  int32_t timeout_ms = 60000;
  int32_t keep_alive_ms = 60000;
  std::string client_certificate;
  std::string client_private_key;
  std::string spn_domain;
  bool enabled = true;
};

std::string WithoutTrailingSlashes(std::string_view url);

}  // namespace zorv
