/*
 * Builds one JSON record of the machine and this process: identity, processors, memory, disks and
 * firmware texts. A call gathers the figures first and then formats them; only the history of
 * processor and memory use lives on between calls, behind a mutex. Its samples cover the time
 * since the previous call, so the callers' rhythm sets their spacing.
 */
#include "sysinfo/summary.h"

#include <mutex>

#include "base/format.h"
#include "base/owners.h"
#include "platform/machine.h"
#include "sysinfo/smbios_json.h"

namespace zorv {
namespace {

constexpr double kMegabyte = 1 << 20;

// The recent history of this process.
class TSystemUse {
 public:
  struct TTexts {
    std::string processor;  // percent of all processors
    std::string memory;     // megabytes
  };

  // The first call has nothing to compare with, and so no sample.
  TTexts Sample(const TProcessUse& use, uint32_t processors) {
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // The clock must have advanced, or the share would divide by zero; such a call adds no sample.
    if (last_use_ && now > last_time_) {
      const double share = (use.processor_time - last_use_->processor_time) / (now - last_time_);
      // Two seconds of processor time within four, on 4 processors, are 100 * 0.5 / 4, or "12.50".
      // The lower bound of 1 guards against a processor count of 0.
      Push(processor_, Sprintf("%.2f", std::min(100.0, 100 * share / std::max(processors, 1U))));
      Push(memory_, Sprintf("%.2f", static_cast<double>(use.memory) / kMegabyte));
    }
    // Set even when no sample was added, so that the next one covers just the time since this
    // call.
    last_use_ = use;
    last_time_ = now;
    return {StrJoin(processor_, " "), StrJoin(memory_, " ")};
  }

 private:
  static void Push(TStrings& samples, std::string sample) {
    constexpr size_t kDepth = 15;
    // Drops the oldest sample at the limit, so the texts run from old to new. Sample holds the
    // mutex around this.
    if (samples.size() == kDepth) samples.erase(samples.begin());
    samples.push_back(std::move(sample));
  }

  std::mutex mutex_;
  std::optional<TProcessUse> last_use_;
  std::chrono::steady_clock::time_point last_time_;
  TStrings processor_, memory_;
};

std::string Describe(const TProcessors& processors) {
  std::string text = Format("% x %", processors.logical_cores, processors.brand);
  return processors.cache_size > 0 ? Format("% [%]", text, SizeToText(processors.cache_size, true)) : text;
}

std::string BiosText(const TJsonObject& bios) {
  TStrings words;
  for (const char* name : {"manufacturer", "productname", "bios_vendor", "bios_version"}) {
    // Empty texts are skipped so that they leave no double spaces.
    if (std::string word = bios[name].AsText(); !word.empty()) words.push_back(std::move(word));
  }
  return StrJoin(words, " ");
}

TJsonObject MemoryFigures(const TSystemMemory& memory) {
  // With 4 free of 16, the load is 100 * 12 / 16 = 75. A total of 0 gives 0 in place of a division
  // by zero.
  return {{"MemoryLoadPercent", memory.total > 0 ? 100 * (memory.total - memory.free) / memory.total : 0},
          {"PhysicalMemoryFree", memory.free},
          {"PhysicalMemoryTotal", memory.total},
          {"PagingFileFree", memory.paging_free},
          {"PagingFileTotal", memory.paging_total}};
}

std::string FreeOfTotal(int64_t free, int64_t total) {
  return Format("% / %", SizeToText(free), SizeToText(total));
}

std::string DisksText() {
  TStrings texts;
  for (const TPartition& partition : ListPartitions()) {
    texts.push_back(Format("% (%)", partition.path, FreeOfTotal(partition.free, partition.total)));
  }
  return StrJoin(texts, ", ");
}

}  // namespace

std::string CpuInfosText() { return Describe(ReadProcessors()); }

TJsonObject SystemInfosSummary() {
  // Static, so that samples of earlier calls are still there; a plain local would start over each
  // time.
  static TImmortal<TSystemUse> history;
  const TSystemIdentity system = ReadSystemIdentity();
  const TProcessors processors = ReadProcessors();
  const TSystemMemory memory = ReadSystemMemory();
  const TProcessUse use = ReadProcessUse();
  const TSystemUse::TTexts recent = history->Sample(use, processors.logical_cores);
  // Gives empty texts when there is no firmware table, so the rest of the summary can still be
  // built.
  const TJsonObject bios = GetBiosInfos();
  // The first call has no samples: processcpu is then empty, while processmem falls back to the
  // present use.
  return {{"host", system.host},
          {"user", system.user},
          {"os", system.description},
          {"os_version_short", system.short_version},
          {"cpu", Describe(processors)},
          {"cpu_cache_size", processors.cache_size},
          {"cpu_sockets", processors.sockets},
          {"cpu_logical_cores", processors.logical_cores},
          {"bios", BiosText(bios)},
          {"bios_uuid", bios["uuid"]},
          {"bios_serial_nr", bios["serial"]},
          {"wow64", system.wow64},
          {"windows_ubr", system.windows_ubr},
          {"windows_product_name", system.windows_product_name},
          {"windows_display_version", system.windows_display_version},
          {"cpufeatures", processors.features},
          {"processcpu", recent.processor},
          {"processmem", recent.memory.empty() ? SizeToText(use.memory) : recent.memory},
          {"system_memory", MemoryFigures(memory)},
          {"freemem", FreeOfTotal(memory.free, memory.total)},
          {"disk", DisksText()}};
}

}  // namespace zorv
