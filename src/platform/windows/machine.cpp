#include "platform/machine.h"

#include "platform/windows/win32.h"

#include <cpuid.h>
#include <lmcons.h>
#include <psapi.h>

#include "base/format.h"
#include "base/text.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/shared_library.h"
#include "platform/smbios.h"
#include "platform/windows/registry.h"

namespace zorv {
namespace {

enum TRegister { kEax, kEbx, kEcx, kEdx };

struct TFeature {
  const char* name;
  unsigned leaf;
  TRegister where;
  unsigned mask;
};

constexpr TFeature kFeatures[] = {
    {"mmx", 1, kEdx, bit_MMX},          {"sse", 1, kEdx, bit_SSE},          {"sse2", 1, kEdx, bit_SSE2},
    {"sse3", 1, kEcx, bit_SSE3},        {"pclmulqdq", 1, kEcx, bit_PCLMUL}, {"ssse3", 1, kEcx, bit_SSSE3},
    {"fma", 1, kEcx, bit_FMA},          {"cx16", 1, kEcx, bit_CMPXCHG16B},  {"sse4_1", 1, kEcx, bit_SSE4_1},
    {"sse4_2", 1, kEcx, bit_SSE4_2},    {"popcnt", 1, kEcx, bit_POPCNT},    {"aes", 1, kEcx, bit_AES},
    {"avx", 1, kEcx, bit_AVX},          {"rdrand", 1, kEcx, bit_RDRND},     {"vmx", 1, kEcx, 1U << 5},
    {"hypervisor", 1, kEcx, 1U << 31},  {"bmi1", 7, kEbx, bit_BMI},         {"avx2", 7, kEbx, bit_AVX2},
    {"bmi2", 7, kEbx, bit_BMI2},        {"avx512f", 7, kEbx, bit_AVX512F},  {"sha_ni", 7, kEbx, bit_SHA},
    {"svm", 0x80000001, kEcx, 1U << 2}, {"lm", 0x80000001, kEdx, bit_LM}};

std::string FeatureNames() {
  TStrings names;
  for (const TFeature& feature : kFeatures) {
    unsigned answer[4] = {};
    __get_cpuid_count(feature.leaf, 0, &answer[kEax], &answer[kEbx], &answer[kEcx], &answer[kEdx]);
    if (answer[feature.where] & feature.mask) names.emplace_back(feature.name);
  }
  return StrJoin(names, " ");
}

template <class Visit>
void ForEachProcessorRelation(Visit visit) {
  using TRelation = SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX;
  DWORD size = 0;
  GetLogicalProcessorInformationEx(RelationAll, nullptr, &size);
  std::string records(size + sizeof(TRelation), '\0');
  if (!GetLogicalProcessorInformationEx(RelationAll, reinterpret_cast<TRelation*>(records.data()), &size))
    return;
  for (size_t offset = 0; offset < size;) {
    const auto& relation = *reinterpret_cast<const TRelation*>(&records[offset]);
    visit(relation);
    offset += relation.Size;
  }
}

template <class Call>
std::string ReadName(Call call) {
  wchar_t name[UNLEN + 1];
  DWORD size = std::size(name);
  return call(name, &size) ? FromWide(name) : "";
}

// Unlike GetVersionEx, this tells the truth whatever the manifest of the program says.
OSVERSIONINFOW ReadVersion() {
  OSVERSIONINFOW version{sizeof version};
  const TSharedLibrary ntdll(JoinPath({GetSystemDir(), "ntdll.dll"}));
  if (const auto read = ntdll.Find<LONG WINAPI(OSVERSIONINFOW*)>("RtlGetVersion")) read(&version);
  return version;
}

// The registry of Windows 11 still names it Windows 10.
std::string Describe(const TSystemIdentity& system) {
  constexpr uint32_t kFirstBuildOf11 = 22000;
  std::string name = system.windows_product_name + " " + system.windows_display_version;
  if (system.windows_build >= kFirstBuildOf11) name = ReplaceAll(name, "Windows 10", "Windows 11");
  return Format("% (%.%.%)", Trim(name), system.windows_major, system.windows_minor, system.windows_build);
}

double Seconds(const FILETIME& time) {
  return (uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime) / 1e7;
}

}  // namespace

TSystemIdentity ReadSystemIdentity() {
  const OSVERSIONINFOW version = ReadVersion();
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  const TRegistryKey key = TRegistryKey::Open(R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)");
  const std::string release_id = key.ReadString("ReleaseId").value_or("");
  TSystemIdentity system{.host = ReadName(GetComputerNameW),
                         .user = ReadName(GetUserNameW),
                         .short_version = Format("Windows %.%.%", version.dwMajorVersion,
                                                 version.dwMinorVersion, version.dwBuildNumber),
                         .wow64 = wow64 != FALSE,
                         .windows_major = version.dwMajorVersion,
                         .windows_minor = version.dwMinorVersion,
                         .windows_build = version.dwBuildNumber,
                         .windows_ubr = key.ReadInteger("UBR").value_or(0),
                         .windows_product_name = key.ReadString("ProductName").value_or(""),
                         .windows_display_version = key.ReadString("DisplayVersion").value_or(release_id),
                         .windows_release_id = release_id};
  system.description = Describe(system);
  return system;
}

std::string MachineIdentity() { return GetBiosUuid(); }

TProcessors ReadProcessors() {
  const TRegistryKey key = TRegistryKey::Open(R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)");
  TProcessors processors{.brand = std::string(Trim(key.ReadString("ProcessorNameString").value_or(""))),
                         .features = FeatureNames(),
                         .logical_cores = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)};
  ForEachProcessorRelation([&](const auto& relation) {
    if (relation.Relationship == RelationProcessorPackage) ++processors.sockets;
    if (relation.Relationship == RelationCache) {
      processors.cache_size = std::max<int64_t>(processors.cache_size, relation.Cache.CacheSize);
    }
  });
  return processors;
}

TSystemMemory ReadSystemMemory() {
  MEMORYSTATUSEX status{sizeof status};
  GlobalMemoryStatusEx(&status);
  return {static_cast<int64_t>(status.ullTotalPhys), static_cast<int64_t>(status.ullAvailPhys),
          static_cast<int64_t>(status.ullTotalPageFile), static_cast<int64_t>(status.ullAvailPageFile)};
}

TProcessUse ReadProcessUse() {
  FILETIME created{}, ended{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  PROCESS_MEMORY_COUNTERS memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
  return {std::chrono::duration<double>(Seconds(kernel) + Seconds(user)), memory.WorkingSetSize};
}

std::vector<TPartition> ListPartitions() {
  std::vector<TPartition> partitions;
  for (wchar_t root[] = L"A:\\"; root[0] <= L'Z'; ++root[0]) {
    ULARGE_INTEGER free, total;
    if (GetDriveTypeW(root) != DRIVE_FIXED || !GetDiskFreeSpaceExW(root, &free, &total, nullptr)) continue;
    partitions.push_back(
        {FromWide(root), static_cast<int64_t>(total.QuadPart), static_cast<int64_t>(free.QuadPart)});
  }
  return partitions;
}

}  // namespace zorv
