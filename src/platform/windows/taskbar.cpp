#include "platform/taskbar.h"

#include "platform/windows/win32.h"

#include <shellapi.h>
#include <shlobj.h>

#include "base/owners.h"
#include "platform/machine.h"
#include "platform/paths.h"
#include "platform/windows/com.h"

namespace zorv {
namespace {

constexpr CLSID kPinnedListClass = {
    0x90AA3A4E, 0x1CBA, 0x4233, {0xB8, 0xBB, 0x53, 0x57, 0x73, 0xD4, 0x84, 0x49}};

// The shell does not publish these interfaces, so their methods are called by their places.
struct TListVersion {
  IID interface_id;
  int modify_slot;
};
constexpr int kEnumerateSlot = 3;
constexpr TListVersion kVersion2 = {
    {0xBBD20037, 0xBC0E, 0x42F1, {0x91, 0x3F, 0xE2, 0x93, 0x6B, 0xB0, 0xEA, 0x0C}}, 4};
constexpr TListVersion kVersion3 = {
    {0x0DD79AE2, 0xD156, 0x45D4, {0x9E, 0xEB, 0x3B, 0x54, 0x97, 0x69, 0xE9, 0x40}}, 16};

const TListVersion& SystemVersion() {
  static const bool is_old = ReadSystemIdentity().windows_release_id.substr(0, 2) < "18";
  return is_old ? kVersion2 : kVersion3;
}

using TItem = TOwned<ITEMIDLIST, CoTaskMemFree>;

struct TPin {
  TItem item;
  std::string name;
};

class TPinnedList {
 public:
  TPinnedList() {
    if (FAILED(CoCreateInstance(kPinnedListClass, nullptr, CLSCTX_INPROC_SERVER, SystemVersion().interface_id,
                                list_.ReceiveVoid()))) {
      throw EError("Unable to create an instance of IPinnedList");
    }
  }

  // Those for which the shell has a name.
  std::vector<TPin> Pins() const {
    TComPtr<IEnumFullIDList> items;
    if (FAILED(Call(kEnumerateSlot, items.Receive())) || !items)
      throw EError("Unable to enumerate pinned items");
    items->Reset();
    std::vector<TPin> pins;
    for (ITEMIDLIST* next = nullptr; items->Next(1, &next, nullptr) == S_OK;) {
      TItem item(next);
      SHFILEINFOW about{};
      if (SHGetFileInfoW(reinterpret_cast<wchar_t*>(next), 0, &about, sizeof about,
                         SHGFI_PIDL | SHGFI_DISPLAYNAME)) {
        pins.push_back({std::move(item), FromWide(about.szDisplayName)});
      }
    }
    return pins;
  }

  HRESULT Modify(const ITEMIDLIST* unpin, const ITEMIDLIST* pin) const {
    constexpr int kChangeReason = 4;
    const TListVersion& version = SystemVersion();
    return &version == &kVersion2 ? Call(version.modify_slot, unpin, pin)
                                  : Call(version.modify_slot, unpin, pin, kChangeReason);
  }

  bool UnpinByName(std::string_view name) const {
    for (const TPin& pin : Pins()) {
      if (SameText(pin.name, name)) return SUCCEEDED(Modify(pin.item.get(), nullptr));
    }
    return false;
  }

 private:
  template <class... Arguments>
  HRESULT Call(int slot, Arguments... arguments) const {
    using TMethod = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Arguments...);
    return (*reinterpret_cast<TMethod**>(list_.Get()))[slot](list_.Get(), arguments...);
  }

  TComScope com_;
  TComPtr<IUnknown> list_;
};

}  // namespace

std::vector<TTaskBarPinnedItem> ListTaskbarPins() {
  const TPinnedList list;
  std::vector<TTaskBarPinnedItem> pins;
  for (const TPin& pin : list.Pins()) {
    wchar_t path[MAX_PATH];
    pins.push_back({pin.name, SHGetPathFromIDListW(pin.item.get(), path) ? FromWide(path) : ""});
  }
  return pins;
}

void PinToTaskbar(const std::string& program_path, bool pin) {
  const TComScope com;
  const TItem item(program_path.empty() ? nullptr
                                        : ILCreateFromPathW(ToWide(AbsolutePath(program_path)).c_str()));
  if (!item) throw EError("Invalid ProgramPath");
  const TPinnedList list;
  if (pin) {
    CheckCom(list.Modify(nullptr, item.get()), "Unable to pin " + program_path);
    return;
  }
  const HRESULT result = list.Modify(item.get(), nullptr);
  if (FAILED(result) && !list.UnpinByName(WithoutExtension(FileName(program_path)))) {
    throw ESystemError("Unable to unpin " + program_path, result);
  }
}

}  // namespace zorv
