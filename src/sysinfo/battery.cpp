#include "sysinfo/battery.h"

#include <cmath>

#include "base/format.h"

namespace zorv {
namespace {

struct TLabel {
  uint32_t value;
  std::string_view text;
};

constexpr TLabel kPowerStates[] = {{TRawBattery::kCharging, "Charging"},
                                   {TRawBattery::kCritical, "Critical"},
                                   {TRawBattery::kDischarging, "Discharging"},
                                   {TRawBattery::kOnLine, "Power on line"}};
constexpr TLabel kFeatures[] = {{0x40000000, "Capacity Relative"},
                                {0x20000000, "Is Short Term"},
                                {1, "Set Charge Supported"},
                                {2, "Set Discharge Supported"},
                                {TRawBattery::kSystemBattery, "System Battery"}};
constexpr TLabel kTechnologies[] = {{0, "Not recharcheable"}, {1, "Recharcheable"}};
constexpr TLabel kLineStates[] = {{0, "System is battery powered"}, {1, "System is powered on main AC line"}};
constexpr TLabel kBatteryFlags[] = {{0, ", Discharging"},
                                    {1, ", Capacity high"},
                                    {2, ", Warning ! capacity is low"},
                                    {4, ", Critical ! capacity is very low"},
                                    {8, ", Charging"},
                                    {128, ", No system-battery"},
                                    {255, ", Unknown battery status"}};
constexpr TLabel kSaverStates[] = {{0, ", Battery saver OFF"}, {1, ", Battery saver ON"}};

std::string_view LabelOfFirstFlag(std::span<const TLabel> labels, uint32_t flags) {
  const auto found = std::ranges::find_if(labels, [&](const TLabel& label) { return flags & label.value; });
  return found == labels.end() ? "" : found->text;
}

std::string_view LabelOf(std::span<const TLabel> labels, uint32_t value, std::string_view otherwise = "") {
  const auto found = std::ranges::find(labels, value, &TLabel::value);
  return found == labels.end() ? otherwise : found->text;
}

// Halves go to the even number, and a division by zero gives 0.
int32_t Rounded(double number) {
  return std::isfinite(number)
             ? static_cast<int32_t>(std::nearbyint(std::clamp<double>(number, INT32_MIN, INT32_MAX)))
             : 0;
}

// The record's figures are signed, so an unknown one reads as -1.
int32_t Signed(uint32_t number) { return static_cast<int32_t>(number); }

TJsonArray SignedList(std::span<const uint32_t> numbers) {
  TJsonArray list;
  for (const uint32_t number : numbers) list.emplace_back(Signed(number));
  return list;
}

int32_t TotalMinutes(const TRawBattery& battery) {
  return Rounded(1.0 * Signed(battery.designed_capacity) / Signed(battery.full_capacity) * 60);
}

int32_t RemainingMinutes(const TRawBattery& battery) {
  if (battery.estimated_seconds > 0 && battery.estimated_seconds != TRawBattery::kUnknown) {
    return Rounded(battery.estimated_seconds / 60.0);
  }
  const double total = TotalMinutes(battery);
  return Rounded(Rounded(total / 60 * Signed(battery.capacity)) * total / Signed(battery.designed_capacity));
}

std::string StatusText(const TPowerStatus& system) {
  return Format("%%%", LabelOf(kLineStates, system.ac_line, "Unknown power status"),
                LabelOf(kBatteryFlags, system.battery_flag), LabelOf(kSaverStates, system.saver));
}

int PercentOf(const TPowerStatus& system) {
  return system.percent == TPowerStatus::kUnknown ? -1 : system.percent;
}

}  // namespace

TJsonObject BatteryToJson(const TRawBattery& battery, const TStrings& all_paths,
                          const std::optional<TPowerStatus>& system) {
  const int32_t voltage = battery.voltage == TRawBattery::kUnknown ? 0 : Signed(battery.voltage);
  const int32_t rate = battery.rate == TRawBattery::kUnknownRate ? 0 : battery.rate;
  const std::optional<TCalendarTime>& made = battery.manufacture_date;
  return {
      {"on_main_line", !battery.power_state || (*battery.power_state & TRawBattery::kOnLine) != 0},
      {"power_status", LabelOfFirstFlag(kPowerStates, battery.power_state.value_or(0))},
      {"capacity_mwh", Signed(battery.capacity)},
      {"voltage_mv", voltage},
      {"current_ma", Rounded(1.0 * (rate != 0 ? std::abs(rate) : Signed(battery.capacity)) / voltage * 1000)},
      {"power_mw", rate},
      {"manufacturer", battery.manufacturer},
      {"manufacture_date", made ? Format("%.%.%", made->day, made->month, made->year) : ""},
      {"name", battery.name},
      {"serialnr", battery.serial_number},
      {"id", battery.id},
      {"chemical", UpToZero(battery.chemistry)},
      {"technology", battery.technology ? LabelOf(kTechnologies, *battery.technology) : ""},
      {"feature", LabelOfFirstFlag(kFeatures, battery.capabilities)},
      {"granularities_mwh", SignedList(battery.granularities)},
      {"capacities_mwh", SignedList(battery.scale_capacities)},
      {"designed_capacity_mwh", Signed(battery.designed_capacity)},
      {"full_capacity_mwh", Signed(battery.full_capacity)},
      {"remaining_time_min", RemainingMinutes(battery)},
      {"total_time_min", TotalMinutes(battery)},
      {"cycles_count", Signed(battery.cycles)},
      {"alarm1_mwh", Signed(battery.alarm1)},
      {"alarm2_mwh", Signed(battery.alarm2)},
      {"critical_mwh", Signed(battery.critical_bias)},
      {"temperature", Signed(battery.temperature)},
      {"battery_count", all_paths.size()},
      {"available_batteries", all_paths},
      {"battery_status", system ? StatusText(*system) : ""},
      {"battery_percent", system ? PercentOf(*system) : 0},
  };
}

TJsonArray GetBatteryInfos(int index) {
  const TStrings paths = detail::ListBatteries();
  TJsonArray batteries;
  for (int position = 0; position < std::ssize(paths); ++position) {
    if (index != -1 && index != position) continue;
    batteries.emplace_back(
        BatteryToJson(detail::ReadBattery(paths[position]), paths, detail::ReadPowerStatus()));
  }
  if (index != -1 && batteries.empty()) batteries.emplace_back(BatteryToJson({}, paths, std::nullopt));
  return batteries;
}

}  // namespace zorv
