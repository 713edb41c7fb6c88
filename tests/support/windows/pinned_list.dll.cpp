// A stand-in for the shell's list of pinned programs, with both its interfaces. Like the shell, it refuses to
// unpin an item that it does not hold.
#include "platform/windows/win32.h"

#include <shlobj.h>

#include <vector>

namespace {

std::vector<ITEMIDLIST*> pins;
size_t position;

// Every object is a static: a pointer to its table of methods.
struct TObject {
  void* methods[17] = {};
  void** table = methods;

  TObject(std::initializer_list<std::pair<int, void*>> slots) {
    methods[1] = methods[2] = reinterpret_cast<void*>(Count);
    for (const auto& [slot, method] : slots) methods[slot] = method;
  }
  static ULONG WINAPI Count(void*) { return 1; }
};

template <class Method>
std::pair<int, void*> Slot(int slot, Method* method) {
  return {slot, reinterpret_cast<void*>(method)};
}

HRESULT WINAPI Next(void*, ULONG, ITEMIDLIST** item, ULONG*) {
  if (position >= pins.size()) return S_FALSE;
  *item = ILClone(pins[position++]);
  return S_OK;
}
HRESULT WINAPI Reset(void*) { return position = 0, S_OK; }
TObject items{Slot(3, Next), Slot(5, Reset)};

HRESULT WINAPI Enumerate(void*, void** result) { return *result = &items.table, S_OK; }
HRESULT WINAPI Modify2(void*, const ITEMIDLIST* unpin, const ITEMIDLIST* pin) {
  if (pin) return pins.push_back(ILClone(pin)), S_OK;
  return std::erase_if(pins, [&](const ITEMIDLIST* held) { return ILIsEqual(held, unpin); }) ? S_OK : E_FAIL;
}
HRESULT WINAPI Modify3(void*, const ITEMIDLIST* unpin, const ITEMIDLIST* pin, int reason) {
  return reason == 4 ? Modify2(nullptr, unpin, pin) : E_INVALIDARG;
}
TObject list2{Slot(3, Enumerate), Slot(4, Modify2)};
TObject list3{Slot(3, Enumerate), Slot(16, Modify3)};

// The variable PINNED_LIST_ID names the one interface that this shell has, by the first part of its
// identifier.
HRESULT WINAPI Create(void*, void*, const IID& id, void** result) {
  wchar_t offered[16] = {};
  GetEnvironmentVariableW(L"PINNED_LIST_ID", offered, std::size(offered));
  if (id.Data1 != wcstoul(offered, nullptr, 16)) return E_NOINTERFACE;
  *result = id.Data1 == 0xBBD20037 ? &list2.table : &list3.table;
  return S_OK;
}
TObject factory{Slot(3, Create)};

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(const CLSID&, const IID&, void** result) {
  return *result = &factory.table, S_OK;
}
