#include "sysinfo/battery.h"

#include "platform/windows/win32.h"

#include <setupapi.h>
#include <winioctl.h>

// It needs winioctl.h first.
#include <poclass.h>

#include "base/bytes.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/shared_library.h"

namespace zorv {
namespace {

constexpr GUID kBatteryClass = {0x72631E54, 0x78A4, 0x11D0, {0xBC, 0xF7, 0x00, 0xAA, 0x00, 0xB7, 0xB3, 0x2A}};

// SetupAPI is looked up, not linked, so that the library loads without it; then no battery is found.
struct TSetupApi {
  decltype(&SetupDiGetClassDevsA) get_class_devices = nullptr;
  decltype(&SetupDiEnumDeviceInterfaces) enum_interfaces = nullptr;
  decltype(&SetupDiGetDeviceInterfaceDetailA) get_interface_detail = nullptr;
  decltype(&SetupDiDestroyDeviceInfoList) destroy_list = nullptr;

  bool IsComplete() const {
    return get_class_devices && enum_interfaces && get_interface_detail && destroy_list;
  }
};

template <class Function>
void Find(const TSharedLibrary& library, const char* name, Function*& function) {
  function = library.Find<Function>(name);
}

TSetupApi FindSetupApi() {
  TSetupApi api;
  try {
    const TSharedLibrary library(JoinPath({GetSystemDir(), "setupapi.dll"}));
    Find(library, "SetupDiGetClassDevsA", api.get_class_devices);
    Find(library, "SetupDiEnumDeviceInterfaces", api.enum_interfaces);
    Find(library, "SetupDiGetDeviceInterfaceDetailA", api.get_interface_detail);
    Find(library, "SetupDiDestroyDeviceInfoList", api.destroy_list);
  } catch (const EError&) {
    // Without the library, no battery.
  }
  return api;
}

const TSetupApi kSetupApi = FindSetupApi();

BOOL DestroyDeviceList(HDEVINFO devices) { return kSetupApi.destroy_list(devices); }

class TBatteryDevice {
 public:
  explicit TBatteryDevice(const std::string& path)
      : device_(CreateFileW(ToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr)),
        tag_(Ask<ULONG>(IOCTL_BATTERY_QUERY_TAG, ULONG{0}).value_or(BATTERY_TAG_INVALID)) {}

  std::optional<BATTERY_STATUS> Status() const {
    return Ask<BATTERY_STATUS>(IOCTL_BATTERY_QUERY_STATUS,
                               BATTERY_WAIT_STATUS{.BatteryTag = tag_, .Timeout = 1});
  }

  template <class Answer>
  std::optional<Answer> Information(BATTERY_QUERY_INFORMATION_LEVEL level) const {
    return Ask<Answer>(IOCTL_BATTERY_QUERY_INFORMATION, BATTERY_QUERY_INFORMATION{tag_, level});
  }

  std::string Text(BATTERY_QUERY_INFORMATION_LEVEL level) const {
    const auto text = Information<std::array<wchar_t, MAX_BATTERY_STRING_SIZE>>(level);
    return text ? std::string(UpToZero(FromWide({text->data(), text->size()}))) : "";
  }

 private:
  template <class Answer, class Question>
  std::optional<Answer> Ask(DWORD code, Question question) const {
    Answer answer{};
    DWORD size = 0;
    const bool answered = device_ && DeviceIoControl(device_.Get(), code, &question, sizeof question, &answer,
                                                     sizeof answer, &size, nullptr);
    return answered ? std::optional(answer) : std::nullopt;
  }

  THandle device_;
  ULONG tag_;
};

void ReadDesign(const TBatteryDevice& device, TRawBattery& battery) {
  if (const auto scales =
          device.Information<std::array<BATTERY_REPORTING_SCALE, 4>>(BatteryGranularityInformation)) {
    std::ranges::transform(*scales, battery.granularities.begin(), &BATTERY_REPORTING_SCALE::Granularity);
    std::ranges::transform(*scales, battery.scale_capacities.begin(), &BATTERY_REPORTING_SCALE::Capacity);
  }
  if (const auto date = device.Information<BATTERY_MANUFACTURE_DATE>(BatteryManufactureDate)) {
    battery.manufacture_date = TCalendarTime{date->Year, date->Month, date->Day};
  }
  if (const auto design = device.Information<BATTERY_INFORMATION>(BatteryInformation)) {
    battery.chemistry = ViewOfBytes(design->Chemistry, sizeof design->Chemistry);
    battery.technology = design->Technology;
    battery.capabilities = design->Capabilities;
    battery.designed_capacity = design->DesignedCapacity;
    battery.full_capacity = design->FullChargedCapacity;
    battery.cycles = design->CycleCount;
    battery.alarm1 = design->DefaultAlert1;
    battery.alarm2 = design->DefaultAlert2;
    battery.critical_bias = design->CriticalBias;
  }
}

}  // namespace

TStrings detail::ListBatteries() {
  using TDetail = SP_DEVICE_INTERFACE_DETAIL_DATA_A;
  if (!kSetupApi.IsComplete()) return {};
  const TOwnedHandle<HDEVINFO, DestroyDeviceList> devices(
      kSetupApi.get_class_devices(&kBatteryClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  TStrings paths;
  SP_DEVICE_INTERFACE_DATA device{sizeof device};
  for (DWORD index = 0; kSetupApi.enum_interfaces(devices.Get(), nullptr, &kBatteryClass, index, &device);
       ++index) {
    DWORD size = 0;
    kSetupApi.get_interface_detail(devices.Get(), &device, nullptr, 0, &size, nullptr);
    std::vector<TDetail> buffer(size / sizeof(TDetail) + 1, TDetail{sizeof(TDetail)});
    if (kSetupApi.get_interface_detail(devices.Get(), &device, buffer.data(), size, nullptr, nullptr)) {
      paths.push_back(AnsiToUtf8(buffer[0].DevicePath));
    }
  }
  return paths;
}

TRawBattery detail::ReadBattery(const std::string& path) {
  const TBatteryDevice device(path);
  TRawBattery battery;
  if (const std::optional<BATTERY_STATUS> status = device.Status()) {
    battery = {status->PowerState, status->Capacity, status->Voltage, static_cast<int32_t>(status->Rate)};
  }
  battery.manufacturer = device.Text(BatteryManufactureName);
  battery.name = device.Text(BatteryDeviceName);
  battery.serial_number = device.Text(BatterySerialNumber);
  battery.id = device.Text(BatteryUniqueID);
  ReadDesign(device, battery);
  battery.estimated_seconds = device.Information<ULONG>(BatteryEstimatedTime).value_or(0);
  battery.temperature = device.Information<ULONG>(BatteryTemperature).value_or(0);
  return battery;
}

std::optional<TPowerStatus> detail::ReadPowerStatus() {
  SYSTEM_POWER_STATUS status{};
  if (!GetSystemPowerStatus(&status)) return std::nullopt;
  // Since Windows 10, the reserved byte tells of the battery saver.
  return TPowerStatus{status.ACLineStatus, status.BatteryFlag, status.BatteryLifePercent, status.Reserved1};
}

}  // namespace zorv
