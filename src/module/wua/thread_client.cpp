#include "module/wua/thread_client.h"

namespace zorv {
namespace {

// The client lies in the interpreter's state of the thread, which is cleared with the lock held.
constexpr char kSlot[] = "pyzorvwua.client";

using TShare = std::shared_ptr<TThreadClient>;

TShare* ShareIn(PyObject* capsule) { return static_cast<TShare*>(PyCapsule_GetPointer(capsule, kSlot)); }

PyObject* ThreadState() {
  PyObject* state = PyThreadState_GetDict();
  if (!state) throw std::bad_alloc();
  return state;
}

}  // namespace

std::shared_ptr<TThreadClient> ZorvWuaForThread() {
  if (PyObject* capsule = PyDict_GetItemString(ThreadState(), kSlot)) return *ShareIn(capsule);
  ZorvwuaLog().Log(sllDebug, "Create TCallbacksProxy for thread %", PyThread_get_thread_ident());
  auto share = std::make_unique<TShare>(std::make_shared<TThreadClient>());
  const PyRef capsule = PyRef::Own(PyCapsule_New(
      share.get(), kSlot, [](PyObject* ending) { const std::unique_ptr<TShare> owned(ShareIn(ending)); }));
  const TShare* kept = share.release();
  CheckPython(PyDict_SetItemString(ThreadState(), kSlot, capsule.Get()));
  return *kept;
}

void FreeZorvWuaOfThread() {
  if (PyDict_GetItemString(ThreadState(), kSlot)) CheckPython(PyDict_DelItemString(ThreadState(), kSlot));
}

}  // namespace zorv
