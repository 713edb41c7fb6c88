#include "base/owners.h"
#include "download/shared_process.h"
#include "download/zorv_wget.h"
#include "module/functions.h"
#include "python/interpreter_lock.h"

namespace zorv::py {
namespace {

// The interpreter lock guards it.
struct TAuditState {
  PyRef callback;
  TOnWgetAudit previous_hook = nullptr;
};

TAuditState& AuditState() {
  static TImmortal<TAuditState> state;
  return *state;
}

void WgetAuditHook(const TWgetAudit& audit) {
  TOnWgetAudit previous = nullptr;
  {
    const THeldLock lock;
    previous = AuditState().previous_hook;
    if (const PyRef callback = AuditState().callback) {
      const PyRef arguments =
          MakeTuple(audit.source_type, audit.source, audit.url, audit.received, audit.start, audit.end);
      SleepingIfEnded([&] {
        if (!PyRef::OwnOrNull(PyObject_CallObject(callback.Get(), arguments.Get()))) PyErr_Print();
      });
    }
  }
  if (previous && previous != WgetAuditHook) previous(audit);
}

TOnStreamProgress PrintHook(PyObject* callback) {
  if (!callback || !PyCallable_Check(callback)) return {};
  return [callback](const TStreamProgress& progress) {
    const TLogScope scope(DefaultLog(), "PrintHook(received=%, total=%, speed=%: url=%, progress_callback=%",
                          progress.received, progress.total, progress.speed, progress.context,
                          AddressText(callback));
    DefaultLog().Log(sllDebug, "PyGILState_Ensure()");
    const TScopeExit released([] { DefaultLog().Log(sllDebug, "PyGILState_Release()"); });
    const THeldLock lock;
    DefaultLog().Log(sllDebug, "EvalFunction(PPyObject(progress_callback)");
    const PyRef arguments = MakeTuple(progress.received, progress.total, progress.speed, progress.context);
    SleepingIfEnded([&] { PyRef::Own(PyObject_CallObject(callback, arguments.Get())); });
  };
}

// The console's notification, through which a download also hears of a signal such as Ctrl+C while it waits,
// rather than after it has published its file: the first handler that raises stops it as a raising progress
// callback does. Made and freed with the interpreter lock held.
class TSignalWatch : public IProgressNotification {
 public:
  explicit TSignalWatch(IProgressNotification& shown) : shown_(shown) {}
  TSignalWatch(const TSignalWatch&) = delete;
  TSignalWatch& operator=(const TSignalWatch&) = delete;

  bool GetCanceled() override {
    if (shown_.GetCanceled()) return true;
    const THeldLock lock;
    if (!type_ && PyErr_CheckSignals() < 0) {
      PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
      PyErr_Fetch(&type, &value, &traceback);
      type_ = PyRef::OwnOrNull(type), value_ = PyRef::OwnOrNull(value),
      traceback_ = PyRef::OwnOrNull(traceback);
    }
    return static_cast<bool>(type_);
  }
  // Within a catch block: raises what a handler raised, if one did.
  void RaiseSignalled() {
    if (!type_) return;
    PyErr_Restore(type_.Release(), value_.Release(), traceback_.Release());
    throw EPendingException();
  }

  std::shared_ptr<IProgressNotification> StartStep(std::string_view title, std::string_view message,
                                                   int64_t total) override {
    return shown_.StartStep(title, message, total);
  }
  void SetCanceled(bool canceled) override { shown_.SetCanceled(canceled); }
  void Progress(int64_t position, int64_t total) override { shown_.Progress(position, total); }
  void Update(std::string_view message, int64_t position, int64_t total) override {
    shown_.Update(message, position, total);
  }
  void Finish() override { shown_.Finish(); }

 private:
  IProgressNotification& shown_;
  PyRef type_, value_, traceback_;
};

std::string CaBundleSetting(PyObject* verify_cert) {
  if (IsAbsent(verify_cert)) return "1";
  if (PyUnicode_Check(verify_cert)) return CStringFromPy(verify_cert);
  return BooleanFromPy(verify_cert) ? "1" : "0";
}

// The certificate's path, its key's path and the key's password, as far as they are given.
void ReadClientCertificate(PyObject* cert, THttpSettings& settings) {
  TStrings items = IsAbsent(cert) ? TStrings() : CStringArrayFromPy(cert);
  if (items.size() < 3) items.resize(3);
  settings.client_certificate_path = items[0];
  settings.client_private_key_path = items[1];
  settings.private_key_password = TSecret(std::move(items[2]));
}

PyRef Statistics(const std::string& url, const TZorvWgetTarget& target, const TMGetProcess* process,
                 int64_t start) {
  const int64_t size = FileExists(target.path) ? FileStatus(target.path).value_or(TFileStatus()).size : -1;
  const int64_t seconds = NowUtc().UnixSeconds() - start;
  if (!process)
    return MakeDict({{"source", "Direct"}, {"url", url}, {"size", size}, {"total_time", seconds}});
  return MakeDict({{"interface", process->PeerCache().ip_port},
                   {"steps", StringArrayToPy(WGetStepsToArray(target.steps))},
                   {"source", WGetSource(target.steps)},
                   {"url", url},
                   {"size", size},
                   {"total_time", seconds}});
}

// Without the interpreter lock, which is handed over with logs that name the thread's saved state. The first
// step already releases it, as the peer cache's address may need the server's certificates.
bool LocalPeerCacheAttempt(std::string_view url, TZorvWgetTarget& target, const TZorvWgetOptions& options) {
  bool done = false;
  {
    const TReleasedLock released;
    const std::string state = AddressText(released.Saved());
    DefaultLog().Log(sllDebug, "zorvwget PyEval_SaveThread()=%", state);
    const TScopeExit restoring(
        [&] { DefaultLog().Log(sllDebug, "zorvwget PyEval_RestoreThread(%)", state); });
    done = LocalPeerCacheWget(url, target, options);
  }
  DefaultLog().Log(sllDebug, "zorvwget PyEval_RestoreThread done");
  return done;
}

}  // namespace

PyRef Zorvwget(const TArguments& call) {
  const TLogScope scope(DefaultLog(), "pylicences.zorvwget()");
  std::string url;
  TZorvWgetTarget target;
  TZorvWgetOptions options;
  int connect_timeout = -1;
  PyObject *verify_cert = nullptr, *cert = nullptr, *progress_callback = nullptr, *stats = nullptr;
  bool use_peer_cache = true, try_local_peercache = false;
  // Callers pass these three, which have no effect.
  int download_timeout = -1;
  bool resume = true;
  std::string cache_dir;
  call.Parse("s|sziiOOpszipOOzp:zorvwget",
             {"url", "target", "http_proxy", "connect_timeout", "download_timeout", "verify_cert", "cert",
              "resume", "hashhexa", "cache_dir", "limit_bandwidth", "use_peer_cache", "progress_callback",
              "stats", "bearer_token", "try_local_peercache"},
             url, target.path, options.http.proxy, connect_timeout, download_timeout, verify_cert, cert,
             resume, options.hash, cache_dir, options.limit_bandwidth_mb, use_peer_cache, progress_callback,
             stats, options.bearer_token, try_local_peercache);
  ReadClientCertificate(cert, options.http);
  options.http.timeout = std::chrono::milliseconds(connect_timeout < 1 ? 60000 : connect_timeout);
  options.http.server_ca_bundle = CaBundleSetting(verify_cert);
  options.on_print_progress = PrintHook(progress_callback);
  TSignalWatch signals(DefaultProgressNotification());
  options.notification = &signals;
  if (use_peer_cache || try_local_peercache) options.process = DownloadProcess();

  const int64_t start = NowUtc().UnixSeconds();
  const auto append_statistics = [&] {
    if (!stats || !PyList_Check(stats)) return;
    CheckPython(PyList_Append(stats, Statistics(url, target, options.process.get(), start).Get()));
  };
  bool done = false;
  try {
    done = try_local_peercache && LocalPeerCacheAttempt(url, target, options);
    if (!done) {
      DefaultLog().Log(sllDebug, "zorvwget(%, %)", MaskUrlPassword(SplitDigestFromUrl(url).url), target.path);
      done = WithoutInterpreterLock([&] { return ZorvWget(url, target, options); });
      DefaultLog().Log(sllDebug, "zorvwget result: %", done);
    }
  } catch (const std::exception&) {
    append_statistics();
    signals.RaiseSignalled();
    throw;
  }
  append_statistics();
  return done ? StringToPy(target.path) : None();
}

PyRef SetWgetAuditCallback(const TArguments& call) {
  PyObject* callback = nullptr;
  call.Parse("O:set_wget_audit_callback", {"callback"}, callback);
  if (!IsAbsent(callback) && !PyCallable_Check(callback)) throw EError("Callback must be None or callable");
  TAuditState& state = AuditState();
  if (IsAbsent(callback)) {
    if (state.callback) SetOnWgetAudit(state.previous_hook);
    state.callback = {};
  } else if (callback != state.callback.Get()) {
    state.previous_hook = SetOnWgetAudit(WgetAuditHook);
    state.callback = PyRef::Borrow(callback);
  }
  return None();
}

}  // namespace zorv::py
