// The data of an offline domain join (MS-ODJ).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.h"

namespace zorv {

struct TRegistryValue {
  std::string key_name;
  std::string value_name;
  uint32_t value_type = 0;
  std::string data;
};

struct TGroupPolicy {
  std::string source;
  std::vector<TRegistryValue> values;
};

// Texts come without the NUL and the blanks around them. Data that does not decode raises.
struct TDJoin {
  // Base64 as UTF-16LE, between a byte-order mark and a NUL.
  static TDJoin LoadFromFile(const std::string& path);
  // Padded, and without blanks or line breaks.
  static TDJoin LoadFromBase64(std::string_view text);
  static TDJoin ParseNdr(std::string_view bytes);

  std::string domain;
  std::string machine_name;
  TSecret machine_password;  // UTF-16LE: random code units, which need not form a text
  uint32_t options = 0;
  std::string netbios_domain_name;
  std::string dns_domain_name;
  std::string dns_forest_name;
  std::string domain_guid;  // as text; empty when its bits are all zero or all one
  std::string domain_sid;   // as text
  std::string dc_name;
  std::string dc_address;
  uint32_t dc_address_type = 0;
  uint32_t dc_flags = 0;
  std::string dc_site_name;
  std::string client_site_name;
  uint32_t rid = 0;
  std::vector<TGroupPolicy> policies;
};

}  // namespace zorv
