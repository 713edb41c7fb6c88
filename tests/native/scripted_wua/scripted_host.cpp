// The module scripted_wua: zorvwua, with the Python object in its attribute "host" in the place of Windows.
#include "base/owners.h"
#include "common/base_dir.h"
#include "common/run.h"
#include "crypto/openssl.h"
#include "module/wua/wua_module.h"
#include "python/interpreter_lock.h"
#include "python/object.h"
#include "winupdate/host.h"

namespace zorv {
namespace {

PyObject* module_object = nullptr;

TAgentValue FromPython(PyObject* object);
PyRef ToPython(const TAgentValue& value);

class TScriptedObject : public IAgentObject {
 public:
  explicit TScriptedObject(PyObject* scripted) : object(PyRef::Borrow(scripted)) {}
  ~TScriptedObject() override {
    const THeldLock lock;
    object = {};
  }

  TAgentValue Call(const std::string& name, const TAgentValues& arguments) override {
    return Invoke(name, arguments, false);
  }
  void Put(const std::string& name, const TAgentValue& value) override { Invoke(name, {value}, true); }

  PyRef object;

 private:
  TAgentValue Invoke(const std::string& name, const TAgentValues& arguments, bool put) const {
    const THeldLock lock;
    const TPythonClass answer =
        TPythonClass(object).CallMethod("invoke", name, ListToPy(arguments, ToPython), put);
    if (const int64_t code = answer.GetItem(0).AsInt64())
      throw EAgentError(static_cast<int32_t>(code), "Agent", "");
    return FromPython(answer.GetItem(1).GetPyObject());
  }
};

TAgentValue FromPython(PyObject* object) {
  if (!PyObject_HasAttrString(object, "invoke")) return PyObjectToVariant(object);
  return std::shared_ptr<IAgentObject>(std::make_shared<TScriptedObject>(object));
}

TAgentCallback* CallbackIn(PyObject* capsule) {
  return static_cast<TAgentCallback*>(PyCapsule_GetPointer(capsule, nullptr));
}

PyObject* RunCallback(PyObject* capsule, PyObject* tuple) {
  return Guarded<PyObject*>("", nullptr, [&] {
    TAgentValues arguments;
    ForEachItem(tuple, [&](PyObject* item) { arguments.push_back(FromPython(item)); });
    const TAgentCallback& callback = *CallbackIn(capsule);
    WithoutInterpreterLock([&] { callback(arguments); });
    return None().Release();
  });
}

PyRef CallbackToPython(const TAgentCallback& callback) {
  static PyMethodDef definition{"callback", RunCallback, METH_VARARGS, nullptr};
  const PyRef capsule = PyRef::Own(PyCapsule_New(
      std::make_unique<TAgentCallback>(callback).release(), nullptr,
      [](PyObject* ending) { const std::unique_ptr<TAgentCallback> owned(CallbackIn(ending)); }));
  return PyRef::Own(PyCFunction_New(&definition, capsule.Get()));
}

PyRef ToPython(const TAgentValue& value) {
  return std::visit(TOverloaded{[](const TJson& scalar) { return ToPy(scalar); },
                                [](const std::shared_ptr<IAgentObject>& object) {
                                  return static_cast<TScriptedObject&>(*object).object;
                                },
                                [](const TAgentCallback& callback) { return CallbackToPython(callback); }},
                    value.Value());
}

TAgentValue AskForValue(const char* method, const auto&... arguments) {
  const THeldLock lock;
  return FromPython(
      TPythonClass(module_object).GetAttrObject("host").CallMethod(method, arguments...).GetPyObject());
}

TJson Ask(const char* method, const auto&... arguments) {
  return std::get<TJson>(AskForValue(method, arguments...).Value());
}

template <class T>
T As(const TJson& number) {
  return static_cast<T>(number.AsInteger().value_or(0));
}

class TScriptedHost : public IUpdateHost {
 public:
  TAgentValue CreateAgentObject(const std::string& prog_id) override {
    return AskForValue("create", prog_id);
  }
  TWindowsVersion Version() override {
    const TJsonArray parts = Ask("version").Items();
    return {As<uint32_t>(parts.at(0)), As<uint32_t>(parts.at(1)), As<bool>(parts.at(2))};
  }
  std::string SystemFolder() override { return Ask("system_folder").AsText(); }
  std::string RunTool(const std::string& program, const TStrings& arguments,
                      std::chrono::milliseconds) override {
    const TJsonArray answer = Ask("run_tool", program, arguments).Items();
    if (const auto code = As<int32_t>(answer.at(0))) throw EOSError(code, "");
    return answer.at(1).AsText();
  }
  std::string LibraryVersion(const std::string&) override { return "10.0"; }
  TJsonArray QueryWmi(const std::string& class_name, const TStrings&) override {
    return Ask("wmi", class_name).Items();
  }
  bool IsRebootPending() override { return As<bool>(Ask("is_reboot_pending")); }
  char DateSeparator() override { return '.'; }

  bool KeyExists(const std::string& key) override { return As<bool>(Ask("key_exists", key)); }
  TJson ReadValue(const std::string& key, const std::string& name) override {
    return Ask("read_value", key, name);
  }
  void WriteValue(const std::string& key, const std::string& name, const TJson& value) override {
    Ask("write_value", key, name, value);
  }
  void DeleteKey(const std::string& key) override { Ask("delete_key", key); }

  TServiceState ServiceState() override { return As<TServiceState>(Ask("service", "state")); }
  std::optional<TServiceStartType> ServiceStartType() override {
    return As<TServiceStartType>(Ask("service", "start_type"));
  }
  bool SetStartType(TServiceStartType type) override {
    return As<bool>(Ask("set_service", "start_type", static_cast<int>(type)));
  }
  bool StartUpdateService() override { return As<bool>(Ask("set_service", "state", 4)); }
  bool StopUpdateService() override { return As<bool>(Ask("set_service", "state", 1)); }

  TDateTime Now() override { return TDateTime::FromUnixSeconds(As<int64_t>(Ask("now"))); }
  void Pause(std::chrono::milliseconds span) override { Ask("pause", span.count()); }
};

}  // namespace

std::unique_ptr<IUpdateHost> CreateUpdateHost() { return std::make_unique<TScriptedHost>(); }

}  // namespace zorv

PyMODINIT_FUNC PyInit_scripted_wua() {
  using namespace zorv;
  return Guarded<PyObject*>("", nullptr, [] {
    LoadOpenSsl(GetZorvBaseDir());
    module_object = ToPy(CreatePyZorvWuaModule()).Release();
    return ToPy(module_object).Release();
  });
}
