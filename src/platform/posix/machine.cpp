#include "platform/machine.h"

#include <mntent.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>
#include <set>

#include "base/encoding.h"
#include "base/format.h"
#include "base/owners.h"
#include "platform/account.h"
#include "platform/posix/system_text.h"

namespace zorv {
namespace {

// The values of the lines "name: value" that have this name.
TStrings ValuesOf(std::string_view text, std::string_view name, std::string_view separator = ":") {
  TStrings values;
  for (const std::string_view line : Split(text, "\n")) {
    const auto [key, value] = SplitOnce(line, separator);
    if (Trim(key) == name) values.emplace_back(Trim(value));
  }
  return values;
}

std::string ValueOf(std::string_view text, std::string_view name, std::string_view separator = ":") {
  const TStrings values = ValuesOf(text, name, separator);
  return values.empty() ? "" : values.front();
}

// Of a value such as "512 kB".
int64_t SizeOf(std::string_view text, std::string_view name) {
  return ParseInt64(SplitOnce(ValueOf(text, name), " ").first).value_or(0) * 1024;
}

}  // namespace

TSystemIdentity ReadSystemIdentity() {
  utsname system{};
  uname(&system);
  const std::string kernel = Format("% %", system.sysname, system.release);
  const std::string name =
      ReplaceAll(ValueOf(ReadSystemText("/etc/os-release"), "PRETTY_NAME", "="), "\"", "");
  const std::string login = GetCurrentUserLogin();
  return {.host = system.nodename,
          .user = login.substr(0, login.rfind('@')),
          .description = name.empty() ? kernel : Format("% (%)", name, kernel),
          .short_version = kernel};
}

std::string MachineIdentity() {
  const std::string id = ReadSystemText("/etc/machine-id");
  return id.size() == 32 && FromHex(id) ? id : "";
}

TProcessors ReadProcessors() {
  const std::string text = ReadSystemText("/proc/cpuinfo");
  const TStrings sockets = ValuesOf(text, "physical id");
  return {.brand = ValueOf(text, "model name"),
          .features = ValueOf(text, "flags"),
          .cache_size = SizeOf(text, "cache size"),
          .sockets = static_cast<uint32_t>(std::set(sockets.begin(), sockets.end()).size()),
          .logical_cores = static_cast<uint32_t>(sysconf(_SC_NPROCESSORS_ONLN))};
}

TSystemMemory ReadSystemMemory() {
  const std::string text = ReadSystemText("/proc/meminfo");
  return {SizeOf(text, "MemTotal"), SizeOf(text, "MemAvailable"), SizeOf(text, "SwapTotal"),
          SizeOf(text, "SwapFree")};
}

TProcessUse ReadProcessUse() {
  return {std::chrono::duration<double>(static_cast<double>(std::clock()) / CLOCKS_PER_SEC),
          SizeOf(ReadSystemText("/proc/self/status"), "VmRSS")};
}

std::vector<TPartition> ListPartitions() {
  const TOwned<FILE, endmntent> mounts(setmntent("/proc/self/mounts", "re"));
  std::vector<TPartition> partitions;
  std::set<std::string> devices;
  mntent mount{};
  for (char texts[8192]; mounts && getmntent_r(mounts.get(), &mount, texts, sizeof texts);) {
    const std::string device = mount.mnt_fsname, path = mount.mnt_dir;
    const bool is_disk = path == "/" || (device.starts_with("/dev/") && !device.starts_with("/dev/loop"));
    struct statvfs space {};
    if (!is_disk || !devices.insert(device).second || statvfs(path.c_str(), &space) != 0) continue;
    partitions.push_back({path, static_cast<int64_t>(space.f_blocks * space.f_frsize),
                          static_cast<int64_t>(space.f_bavail * space.f_frsize)});
  }
  return partitions;
}

}  // namespace zorv
