/*
 * Turns the firmware's SMBIOS table into JSON. TStructures splits the table once and groups its
 * structures by type; the decoders then read them through TFields, which checks offsets against
 * the length, so that short structures yield defaults. Coded values become words through the name
 * lists, and sizes are brought to kilobytes for SizeText. Two links need a first pass: processors
 * find their caches by handle, and memory devices are gathered under the handle of their array.
 * The full document and the short identity record share the same decoders.
 */
#include "sysinfo/smbios_json.h"

#include <map>

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/format.h"
#include "sysinfo/smbios_names.h"

namespace zorv {
namespace {

using namespace smbios;

enum TStructureType : uint8_t {
  kBios = 0,
  kSystem = 1,
  kBoard = 2,
  kChassis = 3,
  kProcessor = 4,
  kCache = 7,
  kConnector = 8,
  kSlot = 9,
  kOemStrings = 11,
  kMemoryArray = 16,
  kMemoryDevice = 17,
  kPointingDevice = 21,
  kBattery = 22,
  kSecurity = 24,
};

// Counted from the start of the structure, header included, like the other offsets here; the type
// and the length take the first two bytes.
constexpr size_t kHandleOffset = 2;

// The empty text for a value without a name.
std::string_view FindName(TNames names, uint32_t wanted) {
  // A plain word takes the value after the last one, and a numbered word restarts the count. In
  // "1:Other Unknown" the first word sets value to 1 and the loop steps to 2, so 2 finds "Unknown"
  // while 0 runs off the end.
  for (int64_t value = 0; !names.empty(); ++value) {
    auto [word, rest] = SplitOnce(names, " ");
    if (const auto [number, name] = SplitOnce(word, ":"); !name.empty()) {
      value = ParseInt64(number, 16).value_or(0);
      word = name;
    }
    if (value == wanted) return word;
    names = rest;
  }
  return {};
}

std::string_view NameOf(TNames names, uint32_t value) {
  const std::string_view name = FindName(names, value);
  return name.empty() ? "Unknown" : name;
}

// Reads the fields of a structure. Older firmware has shorter ones, and what they lack is 0.
class TFields {
 public:
  // Holds no bytes, so a decoder can run for a structure that the table lacks and still give its
  // full set of keys.
  TFields() = default;
  explicit TFields(TSmbiosStructure structure) : structure_(std::move(structure)) {}

  // The whole field must lie within the structure: a word cut off after its first byte counts as
  // absent.
  bool Has(size_t offset, size_t size = 1) const { return offset + size <= structure_.fields.size(); }
  std::string_view Bytes(size_t offset, size_t size) const {
    return Has(offset, size) ? structure_.fields.substr(offset, size) : "";
  }
  uint32_t Byte(size_t offset) const { return Number<uint8_t>(offset); }
  uint32_t Word(size_t offset) const { return Number<uint16_t>(offset); }
  uint32_t Dword(size_t offset) const { return Number<uint32_t>(offset); }
  uint64_t Qword(size_t offset) const { return Number<uint64_t>(offset); }
  std::string Text(size_t offset) const { return structure_.Text(offset); }
  std::span<const std::string_view> Texts() const { return structure_.texts; }

  // The name of a byte's value, or of some of its bits.
  std::string_view Name(size_t offset, TNames names, int shift = 0, uint32_t mask = 0xFF) const {
    // The shift is applied before the mask. A missing byte is caught first, since its 0 could have
    // a name of its own, such as "None".
    return Has(offset) ? NameOf(names, Byte(offset) >> shift & mask) : "Unknown";
  }

  // Bits count from the lowest of the first byte: for the BIOS flags at 0x0A, bit 75 is bit 3 of
  // byte 0x13. Set bits without a name are left out.
  TJsonArray Flags(size_t offset, uint32_t size, TNames names) const {
    TJsonArray flags;
    for (uint32_t bit = 0; bit < 8 * size; ++bit) {
      if ((Byte(offset + bit / 8) >> bit % 8 & 1) == 0) continue;
      if (const std::string_view name = FindName(names, bit); !name.empty()) flags.emplace_back(name);
    }
    return flags;
  }

 private:
  template <class T>
  T Number(size_t offset) const {
    return Has(offset, sizeof(T)) ? TByteReader(Bytes(offset, sizeof(T))).ReadLittleEndian<T>() : 0;
  }

  TSmbiosStructure structure_;
};

// "512 kB", "16 GB": in the largest unit that keeps it whole. Empty for 0.
std::string SizeText(uint64_t kilobytes) {
  // Without this, 0 would divide evenly at each step and come out as "0 PB".
  if (kilobytes == 0) return {};
  constexpr std::string_view kUnits[] = {"kB", "MB", "GB", "TB", "PB"};
  size_t unit = 0;
  // Stops at the first remainder, so nothing is rounded: 16777216 becomes 16384 and then 16, or
  // "16 GB", while 1536 stays "1536 kB".
  for (; kilobytes % 1024 == 0 && unit + 1 < std::size(kUnits); ++unit) kilobytes /= 1024;
  return Format("% %", kilobytes, kUnits[unit]);
}

std::string RomSize(const TFields& bios) {
  if (!bios.Has(0x09)) return {};
  // The byte is the number of 64 kB blocks less one: 0x7F is 128 * 64 = 8192 kB, or "8 MB". 0xFF
  // refers to the extended word, and counts as 256 blocks if the structure ends before it.
  if (bios.Byte(0x09) != 0xFF || !bios.Has(0x18, 2)) return SizeText(uint64_t{64} * (bios.Byte(0x09) + 1));
  const uint64_t extended = bios.Word(0x18);
  // The low 14 bits are the size, and bit 14 picks gigabytes over megabytes. The shift turns
  // either into kilobytes: 0x0020 gives 32 << 10, or "32 MB".
  return SizeText((extended & 0x3FFF) << (extended & 0x4000 ? 20 : 10));
}

// The major and minor numbers are adjacent bytes, 5 and 17 giving "5.17". A major number of 0xFF
// means that there is none.
std::string Release(const TFields& bios, size_t offset) {
  if (!bios.Has(offset, 2) || bios.Byte(offset) == 0xFF) return {};
  return Format("%.%", bios.Byte(offset), bios.Byte(offset + 1));
}

TJsonObject Bios(const TFields& bios) {
  return {{"VendorName", bios.Text(0x04)},
          {"Version", bios.Text(0x05)},
          {"BuildDate", bios.Text(0x08)},
          {"RomSize", RomSize(bios)},
          {"Release", Release(bios, 0x14)},
          {"Firmware", Release(bios, 0x16)},
          {"Characteristics", bios.Flags(0x0A, 10, kBiosFlags)}};
}

TJsonObject System(const TFields& system, const std::string& uuid) {
  return {{"Manufacturer", system.Text(0x04)},
          {"ProductName", system.Text(0x05)},
          {"Version", system.Text(0x06)},
          {"Serial", system.Text(0x07)},
          {"Uuid", uuid},
          {"Sku", system.Text(0x19)},
          {"Family", system.Text(0x1A)},
          {"WakupType", system.Name(0x18, kWakeups)}};
}

// One byte packs four statuses of two bits: 0x64 reads from the low end as Disabled, Enabled,
// NotImplemented, Enabled.
TJsonObject Security(const TFields& security) {
  return {{"FrontPanelReset", security.Name(0x04, kSecurityStatuses, 0, 3)},
          {"AdministratorPassword", security.Name(0x04, kSecurityStatuses, 2, 3)},
          {"KeyboardPassword", security.Name(0x04, kSecurityStatuses, 4, 3)},
          {"PoweronPassword", security.Name(0x04, kSecurityStatuses, 6, 3)}};
}

TJsonObject Board(const TFields& board) {
  return {{"Manufacturer", board.Text(0x04)},
          {"Product", board.Text(0x05)},
          {"Version", board.Text(0x06)},
          {"Serial", board.Text(0x07)},
          {"AssetTag", board.Text(0x08)},
          {"Location", board.Text(0x0A)},
          {"Features", board.Flags(0x09, 1, kBoardFeatures)},
          {"BoardType", board.Name(0x0D, kBoardTypes)}};
}

// Byte 0x05 has the lock in its top bit and the type below it: 0x83 is a locked Desktop.
TJsonObject Chassis(const TFields& chassis) {
  return {{"Lock", chassis.Byte(0x05) >= 0x80},
          {"ChassisType", chassis.Name(0x05, kChassisTypes, 0, 0x7F)},
          {"Manufacturer", chassis.Text(0x04)},
          {"Version", chassis.Text(0x06)},
          {"Serial", chassis.Text(0x07)},
          {"AssetTag", chassis.Text(0x08)},
          {"BootUpState", chassis.Name(0x09, kChassisStates)},
          {"PowerState", chassis.Name(0x0A, kChassisStates)},
          {"ThermalState", chassis.Name(0x0B, kChassisStates)},
          {"Security", chassis.Name(0x0C, kChassisSecurities)},
          {"OEM", chassis.Dword(0x0D)},
          {"Height", chassis.Byte(0x11)},
          {"PowerCords", chassis.Byte(0x12)}};
}

// The top bit of either field makes its unit 64 kB.
std::string CacheSize(const TFields& cache, size_t offset, size_t wide_offset) {
  // The 32-bit size wins unless it is 0, as it is when an older structure lacks it. In the word,
  // 0x8010 has the top bit set, so 16 * 64 = 1024 kB gives "1 MB".
  const bool wide = cache.Dword(wide_offset) != 0;
  const uint64_t field = wide ? cache.Dword(wide_offset) : cache.Word(offset);
  const uint64_t top_bit = wide ? 0x80000000 : 0x8000;
  return SizeText(field & top_bit ? (field - top_bit) * 64 : field);
}

TJsonObject Cache(const TFields& cache) {
  // The low three bits hold the level less one, so 0x81 is an enabled cache of level 2. Level 0
  // marks a missing byte.
  const uint32_t setup = cache.Byte(0x05);
  return {{"SocketDesignation", cache.Text(0x04)},
          {"Level", cache.Has(0x05) ? (setup & 7) + 1 : 0},
          {"Enabled", (setup & 0x80) != 0},
          {"Socketed", (setup & 0x08) != 0},
          {"Location", cache.Name(0x05, kCacheLocations, 5, 3)},
          {"OperationalMode", cache.Name(0x06, kCacheModes, 0, 3)},
          {"Size", CacheSize(cache, 0x09, 0x17)},
          {"MaxSize", CacheSize(cache, 0x07, 0x13)},
          {"Sram", cache.Flags(0x0D, 2, kSramTypes)},
          {"SuportedSram", cache.Flags(0x0B, 2, kSramTypes)},
          {"Speed", cache.Byte(0x0F)},
          {"Ecc", cache.Name(0x10, kErrorCorrections)},
          {"CacheType", cache.Name(0x11, kCacheTypes)},
          {"Associativity", cache.Name(0x12, kAssociativities)}};
}

std::string ProcessorId(const TFields& processor) {
  TStrings pairs;
  // The bytes stay in stored order, lowest first: a first dword of 0x000906EA begins "EA 06 09
  // 00".
  for (const char byte : processor.Bytes(0x08, 8)) pairs.push_back(ToUpper(ToHex({&byte, 1})));
  return StrJoin(pairs, " ");
}

std::string ProcessorVoltage(uint32_t field) {
  // With the top bit set, the rest counts tenths of a volt: 0x8C holds 12, or "1.2 V".
  if (field & 0x80) return Format("%.% V", (field & 0x7F) / 10, (field & 0x7F) % 10);
  constexpr const char* kLegacyVoltages[] = {"5.0 V", "3.3 V", "2.9 V"};
  TStrings voltages;
  // Otherwise each low bit stands for one voltage, so 0x03 gives "5.0 V 3.3 V" and 0 an empty
  // text.
  for (size_t bit = 0; bit < std::size(kLegacyVoltages); ++bit) {
    if (field >> bit & 1) voltages.emplace_back(kLegacyVoltages[bit]);
  }
  return StrJoin(voltages, " ");
}

TJsonObject Processor(const TFields& processor, const std::map<uint32_t, TFields>& caches) {
  // A byte that has run out of values points to a word.
  const auto widened = [&](size_t offset, uint32_t mark, size_t wide_offset) {
    // A core count of 0xFF with 256 in the word gives 256. If the structure ends before the word,
    // the mark itself is returned.
    return processor.Byte(offset) == mark && processor.Has(wide_offset, 2) ? processor.Word(wide_offset)
                                                                           : processor.Byte(offset);
  };
  const auto cache = [&](size_t offset) {
    // The check keeps a missing handle, which reads as 0, from matching a cache whose handle is 0.
    // A handle that isn't found gives a cache decoded from no bytes, so the three cache keys keep
    // their shape.
    const auto found = processor.Has(offset, 2) ? caches.find(processor.Word(offset)) : caches.end();
    return found == caches.end() ? Cache({}) : Cache(found->second);
  };
  return {{"SocketDesignation", processor.Text(0x04)},
          {"ProcessorType", processor.Name(0x05, kProcessorTypes)},
          {"Family", widened(0x06, 0xFE, 0x28)},
          {"ID", ProcessorId(processor)},
          {"Manufacturer", processor.Text(0x07)},
          {"Version", processor.Text(0x10)},
          {"Voltage", ProcessorVoltage(processor.Byte(0x11))},
          {"Status", processor.Name(0x18, kProcessorStatuses, 0, 7)},
          {"Populated", (processor.Byte(0x18) & 0x40) != 0},
          {"Upgrade", processor.Name(0x19, kProcessorUpgrades)},
          {"ExtClock", processor.Word(0x12)},
          {"MaxSpeed", processor.Word(0x14)},
          {"BootSpeed", processor.Word(0x16)},
          {"L1Cache", cache(0x1A)},
          {"L2Cache", cache(0x1C)},
          {"L3Cache", cache(0x1E)},
          {"Serial", processor.Text(0x20)},
          {"AssetTag", processor.Text(0x21)},
          {"PartNumber", processor.Text(0x22)},
          {"CoreCount", widened(0x23, 0xFF, 0x2A)},
          {"CoreEnabled", widened(0x24, 0xFF, 0x2C)},
          {"ThreadCount", widened(0x25, 0xFF, 0x2E)},
          {"ThreadEnabled", processor.Word(0x30)},
          {"Flags", processor.Flags(0x26, 2, kProcessorFlags)}};
}

std::string MemorySize(const TFields& device) {
  const uint64_t size = device.Word(0x0C);
  // An unknown size; it must be caught before its top bit is taken for a unit.
  if (size == 0xFFFF) return {};
  // The size is too large for the word, and the 32-bit field counts it in megabytes: 0x8000 there
  // is "32 GB".
  if (size == 0x7FFF && device.Has(0x1C, 4))
    return SizeText(uint64_t{device.Dword(0x1C) & 0x7FFFFFFF} * 1024);
  // The top bit makes the unit kilobytes in place of megabytes: 0x8200 is "512 kB", and 0x4000 is
  // 16384 MB, or "16 GB". An empty socket has 0 and so an empty text.
  return SizeText(size & 0x8000 ? size & 0x7FFF : size * 1024);
}

TJsonObject MemoryDevice(const TFields& device) {
  // 0xFFFF stands for an unknown width or speed, and is given as 0 like a missing field.
  const auto known = [&](size_t offset) { return device.Word(offset) == 0xFFFF ? 0 : device.Word(offset); };
  return {{"TotalWidth", known(0x08)},
          {"DataWidth", known(0x0A)},
          {"Size", MemorySize(device)},
          {"FormFactor", device.Name(0x0E, kFormFactors)},
          {"Rank", device.Byte(0x1B) & 0x0F},
          {"MemoryType", device.Name(0x12, kMemoryTypes)},
          {"Details", device.Flags(0x13, 2, kMemoryDetails)},
          {"Locator", device.Text(0x10)},
          {"Bank", device.Text(0x11)},
          {"Manufacturer", device.Text(0x17)},
          {"Serial", device.Text(0x18)},
          {"AssetTag", device.Text(0x19)},
          {"PartNumber", device.Text(0x1A)},
          {"MtPerSec", known(0x15)}};
}

TJsonObject MemoryArray(const TFields& array, TJsonArray devices) {
  // In kilobytes. 0x80000000 says that the capacity doesn't fit, and the 64-bit field, which
  // counts bytes, is used.
  const uint32_t capacity = array.Dword(0x07);
  return {{"Location", array.Name(0x04, kMemoryLocations)},
          {"Use", array.Name(0x05, kMemoryUses)},
          {"Ecc", array.Name(0x06, kErrorCorrections)},
          {"MaxCapacity", SizeText(capacity == 0x80000000 ? array.Qword(0x0F) / 1024 : capacity)},
          {"DeviceCount", array.Word(0x0D)},
          {"Device", std::move(devices)}};
}

TJsonObject Connector(const TFields& connector) {
  return {{"InternalName", connector.Text(0x04)},
          {"InternalType", connector.Name(0x05, kConnectorTypes)},
          {"ExternalName", connector.Text(0x06)},
          {"ExternalType", connector.Name(0x07, kConnectorTypes)},
          {"PortType", connector.Name(0x08, kPortTypes)}};
}

TJsonObject Slot(const TFields& slot) {
  return {{"Designation", slot.Text(0x04)},
          {"SlotType", slot.Name(0x05, kSlotTypes)},
          {"Width", slot.Name(0x06, kSlotWidths)}};
}

TJsonObject PointingDevice(const TFields& device) {
  return {{"DeviceType", device.Name(0x04, kPointingTypes)},
          {"InterfaceType", device.Name(0x05, kPointingInterfaces)},
          {"Buttons", device.Byte(0x06)}};
}

// A smart battery leaves three fields empty, and has its own for them.
TJsonObject Battery(const TFields& battery) {
  constexpr uint32_t kUnknownChemistry = 2;
  // The multiplier scales the word, 5000 times 10 being 50000 mWh; a structure that ends before it
  // counts as having 1.
  const uint32_t capacity = battery.Word(0x0A) * (battery.Has(0x15) ? battery.Byte(0x15) : 1);
  const uint32_t voltage = battery.Word(0x0C);
  const uint32_t date = battery.Word(0x12);
  // A text number of 0 means no text, and only then does the binary serial number take over.
  const bool smart_serial = battery.Byte(0x07) == 0 && battery.Has(0x10, 2);
  const bool smart_chemistry = battery.Byte(0x09) == kUnknownChemistry && battery.Has(0x14);
  // The date packs the years since 1980 from bit 9 up, the month in four bits and the day in the
  // low five: 0x5A6F holds 45, 3 and 15, or "2025-03-15".
  const bool smart_date = battery.Byte(0x06) == 0 && date != 0;
  return {
      {"Location", battery.Text(0x04)},
      {"Manufacturer", battery.Text(0x05)},
      {"Serial", smart_serial ? Sprintf("%04X", battery.Word(0x10)) : battery.Text(0x07)},
      {"Name", battery.Text(0x08)},
      {"Version", battery.Text(0x0E)},
      {"Capacity", capacity != 0 ? Format("% mWh", capacity) : ""},
      {"Voltage", voltage != 0 ? Format("% mV", voltage) : ""},
      {"Chemistry", smart_chemistry ? battery.Text(0x14) : std::string(battery.Name(0x09, kChemistries))},
      {"ManufactureDate", smart_date ? Sprintf("%d-%02d-%02d", 1980 + (date >> 9), date >> 5 & 15, date & 31)
                                     : battery.Text(0x06)}};
}

class TStructures {
 public:
  explicit TStructures(const TSmbiosTable& table) {
    for (const TSmbiosStructure& structure : SplitSmbiosTable(table))
      by_type_[structure.Type()].emplace_back(structure);
  }

  // A view into this object, which must outlive it. The structures keep their order from the
  // table.
  std::span<const TFields> All(TStructureType type) const { return by_type_[type]; }
  // Gives empty fields for a type that the table lacks, so callers needn't test for it.
  TFields First(TStructureType type) const { return All(type).empty() ? TFields() : All(type).front(); }

  template <class Decode>
  TJsonArray Each(TStructureType type, Decode decode) const {
    TJsonArray items;
    for (const TFields& fields : All(type)) items.emplace_back(decode(fields));
    return items;
  }

 private:
  std::vector<TFields> by_type_[256];
};

TJsonArray Processors(const TStructures& structures) {
  std::map<uint32_t, TFields> caches;
  // Indexed before any processor is decoded, since those name their caches by handle. On a
  // duplicate handle emplace keeps the first.
  for (const TFields& cache : structures.All(kCache)) caches.emplace(cache.Word(kHandleOffset), cache);
  return structures.Each(kProcessor, [&](const TFields& processor) { return Processor(processor, caches); });
}

TJsonArray MemoryArrays(const TStructures& structures) {
  // Keyed by the array handle that each device holds at 0x04, so devices may stand before or after
  // their array in the table. Those that name an absent array are left out of the result.
  std::map<uint32_t, TJsonArray> devices;
  for (const TFields& device : structures.All(kMemoryDevice))
    devices[device.Word(0x04)].emplace_back(MemoryDevice(device));
  return structures.Each(kMemoryArray, [&](const TFields& array) {
    // Takes the list out of the map, so of two arrays with the same handle only the first gets the
    // devices. For an array without devices the subscript creates an empty list.
    return MemoryArray(array, std::exchange(devices[array.Word(kHandleOffset)], {}));
  });
}

TJsonArray OemStrings(const TStructures& structures) {
  TJsonArray texts;
  for (const TFields& list : structures.All(kOemStrings)) {
    for (const std::string_view text : list.Texts()) texts.emplace_back(Trim(text));
  }
  return texts;
}

}  // namespace

// The BIOS, system and security entries use the first structure of their type and stay objects
// even without one. The other entries are arrays, empty when the table has nothing for them.
TJsonObject DecodeSmbios(const TSmbiosTable& table) {
  const TStructures structures(table);
  return {{"Bios", Bios(structures.First(kBios))},
          {"System", System(structures.First(kSystem), GetBiosUuid(table))},
          {"Security", Security(structures.First(kSecurity))},
          {"Board", structures.Each(kBoard, Board)},
          {"Chassis", structures.Each(kChassis, Chassis)},
          {"Processor", Processors(structures)},
          {"Memory", MemoryArrays(structures)},
          {"Connector", structures.Each(kConnector, Connector)},
          {"Slot", structures.Each(kSlot, Slot)},
          {"PointingDevice", structures.Each(kPointingDevice, PointingDevice)},
          {"Battery", structures.Each(kBattery, Battery)},
          {"Oem", OemStrings(structures)}};
}

TJsonObject GetSmbiosInfoJson() {
  const std::optional<TSmbiosTable>& table = MachineSmbiosTable();
  if (!table)
    throw EError("BIOS info unavailable. Perhaps you need admin rights or the platform is not supported.");
  return DecodeSmbios(*table);
}

// Without a table it decodes an empty one, so the keys stay and the caller gets no exception,
// unlike with GetSmbiosInfoJson. Of several boards, the first counts.
TJsonObject GetBiosInfos(const std::optional<TSmbiosTable>& table) {
  const TSmbiosTable known = table.value_or(TSmbiosTable());
  const TStructures structures(known);
  const TJsonObject bios = Bios(structures.First(kBios));
  const TJsonObject system = System(structures.First(kSystem), GetBiosUuid(table));
  const TJsonObject board = Board(structures.First(kBoard));
  return {{"uuid", system["Uuid"]},
          {"manufacturer", system["Manufacturer"]},
          {"productname", system["ProductName"]},
          {"serial", system["Serial"]},
          {"bios_date", bios["BuildDate"]},
          {"bios_release", bios["Release"]},
          {"bios_version", bios["Version"]},
          {"bios_vendor", bios["VendorName"]},
          {"board_manufacturer", board["Manufacturer"]},
          {"board_productname", board["Product"]},
          {"board_serialnr", board["Serial"]},
          {"board_assettag", board["AssetTag"]}};
}

}  // namespace zorv
