// The operating system, processors, memory and disks. What cannot be read is empty or 0; sizes are in bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zorv {

struct TSystemIdentity {
  std::string host;
  std::string user;
  std::string description;    // "Windows 11 Pro 23H2 (10.0.22631)"
  std::string short_version;  // "Windows 10.0.22631", "Linux 6.1.0"
  bool wow64 = false;
  uint32_t windows_major = 0, windows_minor = 0, windows_build = 0, windows_ubr = 0;
  std::string windows_product_name;
  std::string windows_display_version;  // "23H2"
  std::string windows_release_id;       // "1809"
};

struct TProcessors {
  std::string brand;
  std::string features;    // lower-case names between blanks
  int64_t cache_size = 0;  // of the largest
  uint32_t sockets = 0;
  uint32_t logical_cores = 0;
};

struct TSystemMemory {
  int64_t total = 0, free = 0, paging_total = 0, paging_free = 0;
};

struct TProcessUse {
  std::chrono::duration<double> processor_time{};
  int64_t memory = 0;  // resident
};

struct TPartition {
  std::string path;
  int64_t total = 0, free = 0;
};

TSystemIdentity ReadSystemIdentity();
// What names this installation for good, as the hexadecimal text of 16 bytes, maybe with a GUID's dashes: the
// firmware's UUID on Windows, /etc/machine-id on Linux, whose firmware tables only root may read. Empty when
// the system gives none.
std::string MachineIdentity();
TProcessors ReadProcessors();
TSystemMemory ReadSystemMemory();
TProcessUse ReadProcessUse();
// Those of local disks only: one on the network could make the call hang.
std::vector<TPartition> ListPartitions();

}  // namespace zorv
