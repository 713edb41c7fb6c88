#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"

namespace zorv {

// What a battery's driver reports, in Windows' flags and units: mWh, mV and mW.
struct TRawBattery {
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  static constexpr int32_t kUnknownRate = INT32_MIN;
  // The flags of power_state.
  static constexpr uint32_t kOnLine = 1, kDischarging = 2, kCharging = 4, kCritical = 8;
  static constexpr uint32_t kSystemBattery = 0x80000000;  // a capability

  std::optional<uint32_t> power_state;
  uint32_t capacity = 0;
  uint32_t voltage = 0;
  int32_t rate = 0;  // below 0 while it discharges
  std::string manufacturer, name, serial_number, id, chemistry;
  std::optional<TCalendarTime> manufacture_date;
  std::optional<uint8_t> technology;  // 1: rechargeable
  uint32_t capabilities = 0;
  std::array<uint32_t, 4> granularities{}, scale_capacities{};
  uint32_t designed_capacity = 0, full_capacity = 0, cycles = 0, alarm1 = 0, alarm2 = 0, critical_bias = 0;
  uint32_t estimated_seconds = 0;
  uint32_t temperature = 0;
};

// In Windows' numbers too.
struct TPowerStatus {
  static constexpr uint8_t kUnknown = 255;

  uint8_t ac_line = kUnknown;
  uint8_t battery_flag = kUnknown;
  uint8_t percent = kUnknown;
  uint8_t saver = kUnknown;
};

TJsonObject BatteryToJson(const TRawBattery& battery, const TStrings& all_paths,
                          const std::optional<TPowerStatus>& system);

// Index -1 gives every battery. Any other gives one object, with empty fields when there is no such battery.
TJsonArray GetBatteryInfos(int index);

namespace detail {

// These never raise, and leave out what they cannot read.
TStrings ListBatteries();
TRawBattery ReadBattery(const std::string& path);
std::optional<TPowerStatus> ReadPowerStatus();

}  // namespace detail
}  // namespace zorv
