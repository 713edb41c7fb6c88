// Kerberos key tables, in the file format 5.2 that MIT, Heimdal and Windows write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/secret.h"

namespace zorv {

struct TKeytabEntry {
  std::string principal;  // "HTTP/host@REALM"
  int32_t name_type = 0;
  int64_t timestamp = 0;  // Unix seconds
  uint32_t key_version = 0;
  int enc_type = 0;
  TSecret key;
};

// In the file's order. Raises for a file that is missing, of another format or cut short.
std::vector<TKeytabEntry> ReadKeytab(const std::string& path);

}  // namespace zorv
