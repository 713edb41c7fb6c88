#include "module/wua/callbacks.h"

#include "module/wua/thread_client.h"
#include "python/interpreter_lock.h"

namespace zorv::py::wua {
namespace {

// A handler's own share of the callable that it was made with, which a later one in the slot leaves be: so a
// run's database and repository keep theirs to the run's end. The last share lets go with the lock held.
class TCallable {
 public:
  explicit TCallable(PyObject* object) : object_(PyRef::Borrow(object)) {}
  TCallable(const TCallable&) = delete;
  TCallable& operator=(const TCallable&) = delete;
  ~TCallable() {
    const THeldLock lock;
    object_ = {};
  }

  const PyRef& Get() const { return object_; }

 private:
  PyRef object_;
};

using TSharedCallable = std::shared_ptr<const TCallable>;

// Calls the callable, which may replace itself meanwhile. An error is printed, and gives no object.
template <class... Arguments>
PyRef TryCall(const PyRef& stored, const Arguments&... arguments) {
  if (!stored) return None();
  const PyRef callable = PyRef::Borrow(stored.Get());
  const PyRef tuple = MakeTuple(arguments...);
  PyRef result =
      PyRef::OwnOrNull(SleepingIfEnded([&] { return PyObject_CallObject(callable.Get(), tuple.Get()); }));
  if (!result) PyErr_WriteUnraisable(callable.Get());
  return result;
}

// For the events whose answer does not count.
auto Notifier(const TSharedCallable& callable) {
  return [callable](const auto&... arguments) {
    const THeldLock lock;
    TryCall(callable->Get(), arguments...);
  };
}

// An answer whose truth test raises counts as a call that raised.
bool AskToStop(const PyRef& stored, bool when_it_raises, auto... arguments) {
  const THeldLock lock;
  const PyRef answer = TryCall(stored, arguments...);
  const int truth = answer ? PyObject_IsTrue(answer.Get()) : -1;
  if (answer && truth < 0) PyErr_WriteUnraisable(stored.Get());
  return truth < 0 ? when_it_raises : truth != 0;
}

bool TakeItem(PyObject* list, Py_ssize_t index, std::string& text) {
  if (index >= PyList_Size(list) || PyList_GetItem(list, index) == Py_None) return false;
  text = CStringFromPy(PyList_GetItem(list, index));
  return true;
}

// Stores the argument in its slot, and lets `wire` set the event: to the trampoline that `make` gives for it,
// or to none.
template <class Event, class Make, class Wire>
PyRef SetCallback(const TArguments& call, TArguments::TFormat<PyObject*> format, PyRef TCallbacksProxy::*slot,
                  Make make, Wire wire) {
  PyObject* callback = nullptr;
  call.Parse(format, {"callback"}, callback);
  if (callback != Py_None && !PyCallable_Check(callback)) throw EError("Callback must be None or callable");
  const auto thread = ZorvWuaForThread();
  PyRef& stored = thread->callbacks.*slot;
  wire(thread->client,
       callback == Py_None ? Event() : Event(make(std::make_shared<const TCallable>(callback))));
  stored = callback == Py_None ? PyRef() : PyRef::Borrow(callback);
  return None();
}

template <class Event, class Make>
PyRef SetEvent(const TArguments& call, TArguments::TFormat<PyObject*> format, PyRef TCallbacksProxy::*slot,
               Event TZorvWUA::*event, Make make) {
  return SetCallback<Event>(call, format, slot, make,
                            [&](TZorvWUA& client, Event handler) { client.*event = std::move(handler); });
}

}  // namespace

PyRef GetSearchProgressCallback(const TArguments& call) {
  call.ParseNothing(":get_search_progress_callback() -> Callable");
  return ToPy(ZorvWuaForThread()->callbacks.search_progress);
}

PyRef SetSearchProgressCallback(const TArguments& call) {
  return SetEvent(
      call, "O:set_search_progress_callback(callback: Callable[[float, int, bool], bool]) -> None",
      &TCallbacksProxy::search_progress, &TZorvWUA::on_search_progress, [](const TSharedCallable& callable) {
        return [callable](auto... progress) { return AskToStop(callable->Get(), true, progress...); };
      });
}

PyRef SetInstallProgressCallback(const TArguments& call) {
  return SetEvent(call,
                  "O:set_install_progress_callback(callback: Callable[[int, int, int, int], bool]) -> None",
                  &TCallbacksProxy::install_progress, &TZorvWUA::on_install_progress,
                  [](const TSharedCallable& callable) {
                    return [callable](int index, int count, int percent, int total) {
                      ZorvwuaLog().Log(sllDebug, "Install progress Py callback % (over %) %%/%%", index,
                                       count, percent, "%", total, "%");
                      return AskToStop(callable->Get(), false, index, count, percent, total);
                    };
                  });
}

PyRef SetUpdateServerStatusCallback(const TArguments& call) {
  return SetEvent(call, "O:set_update_server_status_callback(callback: Callable[[bool], None]) -> None",
                  &TCallbacksProxy::server_status, &TZorvWUA::on_update_server_status,
                  [](const TSharedCallable& callable) {
                    return [callable](bool force) {
                      const auto state = reinterpret_cast<uintptr_t>(PyGILState_GetThisThreadState());
                      ZorvwuaLog().Log(sllDebug, "Enter UpdateServerStatus SaveThreadState: %", state);
                      Notifier(callable)(force);
                      ZorvwuaLog().Log(sllDebug, "Exit UpdateServerStatus SaveThreadState: %", state);
                    };
                  });
}

PyRef SetOnGetRepoUrl(const TArguments& call) {
  const auto make = [](const TSharedCallable& callable) {
    return [callable](TZorvRepo& repo, std::string& url, std::string& proxy) {
      const std::string name = repo.GetName();
      const THeldLock lock;
      const PyRef answer = TryCall(callable->Get(), name, url);
      if (!answer || !PyList_Check(answer.Get())) return false;
      const bool url_changed = TakeItem(answer.Get(), 0, url);
      return TakeItem(answer.Get(), 1, proxy) || url_changed;
    };
  };
  return SetCallback<TZorvRepo::TOnGetRepoUrl>(call, "O:", &TCallbacksProxy::repo_url, make,
                                               std::mem_fn(&TZorvWUA::SetOnGetRepoUrl));
}

PyRef SetOnOverrideDownloadUrls(const TArguments& call) {
  return SetEvent(call, "O:", &TCallbacksProxy::download_urls, &TZorvWUA::on_override_download_urls,
                  [](const TSharedCallable& callable) {
                    return [callable](const TJson& record, const TStrings& urls) {
                      const THeldLock lock;
                      const PyRef answer = TryCall(callable->Get(), record, urls);
                      return IsAbsent(answer.Get()) ? urls
                                                    : WithoutNullCharacter(RawUtf8ArrayFromPy(answer.Get()));
                    };
                  });
}

PyRef SetOnWuaStep(const TArguments& call) {
  return SetEvent(call, "O:", &TCallbacksProxy::step, &TZorvWUA::on_wua_step, Notifier);
}

PyRef SetOnZorvDbSetParam(const TArguments& call) {
  return SetCallback<TSetParamCallback>(call, "O:", &TCallbacksProxy::set_param, Notifier,
                                        std::mem_fn(&TZorvWUA::SetOnZorvDbSetParam));
}

}  // namespace zorv::py::wua
