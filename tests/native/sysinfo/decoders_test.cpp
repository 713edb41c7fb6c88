#include <random>

#include "native/testing.h"
#include "platform/adapters.h"
#include "sysinfo/authenticode.h"
#include "sysinfo/battery.h"
#include "sysinfo/error_names.h"
#include "sysinfo/smbios_json.h"

namespace zorv {
namespace {

// The whole entry with its header, against the whole file: neither may be cut to 32 bits.
TEST(Signatures, AnEntryIsReadOnlyWhereItCanLieInTheFile) {
  constexpr uint64_t k4GiB = uint64_t{1} << 32;
  EXPECT_EQ(SignatureEntryRoom(1000, 12, 1012), 1012u);
  EXPECT_EQ(SignatureEntryRoom(1000, 12, 1011), std::nullopt);
  EXPECT_EQ(SignatureEntryRoom(1000, 12, k4GiB + 100), 1012u);  // a file of more than 4 GiB
  EXPECT_EQ(SignatureEntryRoom(0xFFFFFFF8, 12, 4096), std::nullopt);
  if constexpr (sizeof(size_t) == 4) {
    EXPECT_THROW(SignatureEntryRoom(0xFFFFFFF8, 12, 2 * k4GiB), std::bad_alloc);
  } else {
    EXPECT_EQ(SignatureEntryRoom(0xFFFFFFF8, 12, 2 * k4GiB), k4GiB + 4);
  }
}

TEST(ErrorNames, NameTheLow32Bits) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, ""},
      {int64_t{1} << 32, ""},
      {1, "$00000001 (ERROR_INVALID_FUNCTION,SEVERITY_ERROR,S_FALSE)"},
      {0x57, "$00000057 (ERROR_INVALID_PARAMETER)"},
      {10060, "$0000274C (WSAETIMEDOUT)"},
      {0x3DF8, "$00003DF8 (STORE_ERROR_LICENSE_REVOKED)"},
      {0x3DF9, "$00003DF9 (ERROR)"},
      {0x80004005, "$80004005 (E_FAIL)"},
      {0x80070005, "$80070005 (E_ACCESSDENIED)"},
      {static_cast<int32_t>(0x80030002), "$80030002 (STG_E_FILENOTFOUND)"},
      {0x800401A0, "$800401A0 (INPLACE_E_NOTUNDOABLE,INPLACE_E_FIRST)"},
      {0x800B0109, "$800B0109 (CERT_E_UNTRUSTEDROOT)"},
      {0xC0EA000A, "$C0EA000A (ERROR_CLIP_LICENSE_DEVICE_ID_MISMATCH)"},
      {-1, "$FFFFFFFF (ERROR)"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(WindowsErrorCodeToName(code), text);
}

TEST(Battery, FiguresAndTexts) {
  const auto expect = [](const TRawBattery& battery, const TPowerStatus& system, const TJson& wanted) {
    const TJsonObject found = BatteryToJson(battery, {"one"}, system);
    for (const auto& [name, value] : wanted.Members()) EXPECT_EQ(found[name], value) << name;
  };
  TRawBattery battery{.power_state = 5,
                      .capacity = 30000,
                      .voltage = 12000,
                      .rate = -9006,
                      .chemistry = std::string("Li\0\0", 4),
                      .manufacture_date = TCalendarTime{2021, 3, 5},
                      .technology = 1,
                      .capabilities = 0xC0000000,
                      .designed_capacity = 50000,
                      .full_capacity = 40000,
                      .estimated_seconds = TRawBattery::kUnknown};
  expect(battery, {1, 9, 75, 0}, R"({
      "on_main_line": true, "power_status": "Charging", "current_ma": 750, "power_mw": -9006, "chemical": "Li",
      "manufacture_date": "5.3.2021", "technology": "Recharcheable", "feature": "Capacity Relative",
      "total_time_min": 75, "remaining_time_min": 56, "battery_percent": 75,
      "battery_status": "System is powered on main AC line, Battery saver OFF"})"_json);

  battery.power_state = 10;
  battery.rate = TRawBattery::kUnknownRate;
  battery.estimated_seconds = 900;
  expect(battery, {0, 4, 255, 1}, R"({
      "on_main_line": false, "power_status": "Critical", "power_mw": 0, "current_ma": 2500,
      "remaining_time_min": 15, "battery_percent": -1,
      "battery_status": "System is battery powered, Critical ! capacity is very low, Battery saver ON"})"_json);

  expect({.capacity = 1, .voltage = TRawBattery::kUnknown, .designed_capacity = 1}, {}, R"({
      "on_main_line": true, "voltage_mv": 0, "current_ma": 0, "total_time_min": 0, "technology": "",
      "battery_status": "Unknown power status, Unknown battery status"})"_json);
}

TEST(Smbios, KeepsItsShapeWhateverTheTableSays) {
  const TStrings names = DecodeSmbios({}).Names();
  std::mt19937 random(1);
  for (int round = 0; round < 300; ++round) {
    TSmbiosTable table{3, 0};
    for (int type = 0; type < 25; ++type) {
      const size_t size = 4 + random() % 60;
      table.data += {static_cast<char>(type), static_cast<char>(size)};
      for (size_t i = 2; i < size; ++i)
        table.data += static_cast<char>(round % 2 ? random() : random() % 3 - 1);
      table.data += std::string("text\0\0", 6);
    }
    ASSERT_EQ(DecodeSmbios(table)["Processor"].Items().size(), 1U);
    table.data.resize(1 + random() % table.data.size());
    table.data[random() % table.data.size()] = static_cast<char>(random());
    ASSERT_EQ(DecodeSmbios(table).Names(), names);
  }
}

TEST(Adapters, TheMainOneFollowsTheFilter) {
  const TMacAddress adapters[] = {
      {.name = "down", .gateway = "g", .speed = 9000, .kind = makEthernet},
      {.name = "tunnel",
       .addresses = {{0x0A000001, 32}},
       .gateway = "g",
       .speed = 5000,
       .kind = makTunnel,
       .up = true},
      {.name = "wifi", .gateway = "g", .speed = 300, .kind = makWifi, .up = true},
      {.name = "slow", .addresses = {{0x0A000001, 8}}, .speed = 100, .kind = makEthernet, .up = true},
      {.name = "fast", .speed = 1000, .kind = makEthernet, .up = true}};
  const std::pair<TMacAddressFilter, const char*> cases[] = {{{}, "wifi"},
                                                             {{mafIgnoreKind}, "tunnel"},
                                                             {{mafIgnoreKind, mafLocalOnly}, "wifi"},
                                                             {{mafEthernetOnly}, "fast"},
                                                             {{mafIgnoreGateway}, "fast"},
                                                             {{mafIgnoreGateway, mafIgnoreSpeed}, "slow"},
                                                             {{mafRequireBroadcast}, "slow"}};
  for (const auto& [filter, name] : cases)
    EXPECT_EQ(MainMacAddress(filter, adapters)->name, name) << filter.Bits();
  EXPECT_TRUE(MainMacAddress({}, {adapters, 1}));
  EXPECT_FALSE(MainMacAddress({mafUpOnly}, {adapters, 1}));
}

}  // namespace
}  // namespace zorv
