#include "base/format.h"
#include "module/functions.h"
#include "platform/files.h"
#include "platform/power_request.h"
#include "platform/taskbar.h"
#include "python/type.h"

namespace zorv::py {
namespace {

PyRef ChangePin(const std::string& program_path, bool pin) {
  if (program_path.empty()) throw EError("program_path can not be empty");
  if (!FileExists(program_path)) throw EError("No file found at program_path");
  zorv::PinToTaskbar(program_path, pin);
  return None();
}

struct TPyPowerRequest {
  PyRef Enter(const TArguments&) { return AsPyObject(*this); }

  PyRef Exit(const TArguments& call) {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    call.Parse("|OOO", {"exc_type", "exc_value", "exc_traceback"}, type, value, traceback);
    request.reset();
    return None();
  }

  std::unique_ptr<TPowerManage> request;
};

}  // namespace

PyRef PinToTaskbar(const TArguments& call) {
  std::string path;
  call.Parse("s:pin_to_taskbar(program_path: str) -> None\r\nPin a program to the taskbar (windows only)",
             {"program_path"}, path);
  return ChangePin(path, true);
}

PyRef UnpinFromTaskbar(const TArguments& call) {
  std::string path;
  call.Parse(
      "s:unpin_from_taskbar(program_path: str) -> None\r\nUnpin a program from the taskbar (windows only)",
      {"program_path"}, path);
  return ChangePin(path, false);
}

PyRef ListTaskbarPins(const TArguments&) {
  return ListToPy(zorv::ListTaskbarPins(),
                  [](const TTaskBarPinnedItem& pin) { return MakeTuple(pin.name, pin.path); });
}

PyRef PowerManageRequest(const TArguments& call) {
  std::string reason;
  int type = 0;
  call.Parse(
      "s|i:power_manage_request(reason: str, request_type: int) -> PyPowerRequest\r\nBlock screen or suspend "
      "until result is released",
      {"reason", "request_type"}, reason, type);
  if (type < 0 || type > static_cast<int>(TPowerRequestType::Execution)) {
    throw EError(Format("request_type must be 0 to 3, not %", type));
  }
  return CreateInstance<TPyPowerRequest>(
      TPyPowerRequest{std::make_unique<TPowerManage>(reason, TPowerRequestType{type})});
}

void AddPowerRequestType(TPythonModule& module) {
  TPythonType<TPyPowerRequest>("PyPowerRequest", "Windows Power screen/suspend context handler.")
      .NoArguments<&TPyPowerRequest::Enter>("__enter__", "")
      .Keywords<&TPyPowerRequest::Exit>("__exit__", "")
      .AddTo(module);
}

}  // namespace zorv::py
