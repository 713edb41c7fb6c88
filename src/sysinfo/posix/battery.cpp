/*
 * Reads battery and mains state on Linux from sysfs, where each power supply is a folder of small
 * text files. The listing picks the folders of system batteries, and the reader takes such a path
 * and fills one record through TSupply. The mains state comes from the other supplies, so a
 * battery's record depends on more than its own folder. Nothing is kept between calls.
 */
#include "sysinfo/battery.h"

#include "platform/posix/system_text.h"

namespace zorv {
namespace {

constexpr char kSupplies[] = "/sys/class/power_supply";

// The kernel counts in millionths, and the records in thousandths.
class TSupply {
 public:
  explicit TSupply(std::string path) : path_(std::move(path)) {}

  std::string Text(const std::string& name) const { return ReadSystemText(path_ + "/" + name); }
  // Empty when the text doesn't parse, which lets callers tell a lack of a number from a real 0.
  std::optional<int32_t> Number(const std::string& name) const { return ParseInteger<int32_t>(Text(name)); }
  int32_t Thousandths(const std::string& name) const { return Number(name).value_or(0) / 1000; }

  // Some drivers give charges and currents in place of energies and powers.
  int32_t InWatts(const std::string& name, const std::string& name_in_amperes,
                  const std::string& voltage) const {
    if (Number(name)) return Thousandths(name);
    // Milliamperes times millivolts are microwatts, hence the division: 3000 mAh at 11400 mV give
    // 34200 mWh. The product is taken in 64 bits because it can pass the int32_t range before it
    // is divided.
    return static_cast<int32_t>(int64_t{Thousandths(name_in_amperes)} * Thousandths(voltage) / 1000);
  }
  // The design voltage is preferred, as the present one changes with the charge and would make a
  // full capacity drift.
  uint32_t Energy(const std::string& level) const {
    return InWatts("energy_" + level, "charge_" + level,
                   Number("voltage_min_design") ? "voltage_min_design" : "voltage_now");
  }

 private:
  std::string path_;
};

TStrings AllSupplies() {
  TStrings paths;
  if (!FolderExists(kSupplies)) return paths;
  for (const TFolderEntry& entry : ListFolder(kSupplies)) paths.push_back(kSupplies + ("/" + entry.name));
  return paths;
}

bool IsOnMains() {
  return std::ranges::any_of(AllSupplies(), [](const std::string& path) {
    const TSupply supply(path);
    // A supply without a number in "online" doesn't count, since an empty optional compares below
    // 0.
    return supply.Text("type") != "Battery" && supply.Number("online") > 0;
  });
}

uint32_t PowerStateOf(const TSupply& supply) {
  const std::string status = supply.Text("status");
  return (IsOnMains() ? TRawBattery::kOnLine : 0) | (status == "Charging" ? TRawBattery::kCharging : 0) |
         (status == "Discharging" ? TRawBattery::kDischarging : 0) |
         (supply.Text("capacity_level") == "Critical" ? TRawBattery::kCritical : 0);
}

}  // namespace

TStrings detail::ListBatteries() {
  TStrings paths = AllSupplies();
  // The scope "Device" marks that of a mouse or the like.
  std::erase_if(paths, [](const std::string& path) {
    return TSupply(path).Text("type") != "Battery" || TSupply(path).Text("scope") == "Device";
  });
  return paths;
}

TRawBattery detail::ReadBattery(const std::string& path) {
  const TSupply supply(path);
  const uint32_t state = PowerStateOf(supply);
  // The sign is dropped here and set again from the status, so that a discharge gives a negative
  // rate whatever sign the driver uses.
  const int32_t power = std::abs(supply.InWatts("power_now", "current_now", "voltage_now"));
  TRawBattery battery{
      .power_state = state,
      .capacity = supply.Energy("now"),
      .voltage = static_cast<uint32_t>(supply.Thousandths("voltage_now")),
      .rate = state & TRawBattery::kDischarging ? -power : power,
      .manufacturer = supply.Text("manufacturer"),
      .name = supply.Text("model_name"),
      .serial_number = supply.Text("serial_number"),
      .chemistry = supply.Text("technology"),
      .capabilities = TRawBattery::kSystemBattery,
      .designed_capacity = supply.Energy("full_design"),
      .full_capacity = supply.Energy("full"),
      .cycles = static_cast<uint32_t>(supply.Number("cycle_count").value_or(0)),
      .estimated_seconds = static_cast<uint32_t>(supply.Number("time_to_empty_now").value_or(0)),
      .temperature = static_cast<uint32_t>(supply.Number("temp").value_or(0))};
  // The year alone decides whether there is a date; a missing month or day becomes 0.
  if (const std::optional<int32_t> year = supply.Number("manufacture_year")) {
    battery.manufacture_date = TCalendarTime{*year, supply.Number("manufacture_month").value_or(0),
                                             supply.Number("manufacture_day").value_or(0)};
  }
  return battery;
}

// Describes the first battery listed, and is empty without one. A status other than the three
// tested leaves battery_flag at its default.
std::optional<TPowerStatus> detail::ReadPowerStatus() {
  const TStrings paths = ListBatteries();
  if (paths.empty()) return std::nullopt;
  const TSupply supply(paths.front());
  TPowerStatus status{
      .ac_line = IsOnMains(),
      .percent = ParseInteger<uint8_t>(supply.Text("capacity")).value_or(TPowerStatus::kUnknown)};
  const std::string state = supply.Text("status");
  if (state == "Discharging") status.battery_flag = 0;
  if (state == "Full") status.battery_flag = 1;
  if (state == "Charging") status.battery_flag = 8;
  return status;
}

}  // namespace zorv
