// COM: the thread's apartment, and owners of interfaces, texts and variants.
#pragma once

#include "platform/windows/win32.h"

#include <objbase.h>
#include <oleauto.h>

#include "base/json.h"
#include "platform/system_error.h"

namespace zorv {

// Raises ESystemError, whose code is the result, when that is a failure.
inline HRESULT CheckCom(HRESULT result, std::string_view action) {
  if (FAILED(result)) throw ESystemError(action, result);
  return result;
}

// Keeps the thread in an apartment; one that it is in already, of either model, is left as it is. Every
// interface must be released before the scope ends.
class [[nodiscard]] TComScope {
 public:
  explicit TComScope(COINIT model = COINIT_APARTMENTTHREADED);
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;
  ~TComScope();

 private:
  bool entered_ = false;
};

// One reference to an interface, or none.
template <class Interface>
class TComPtr {
 public:
  TComPtr() = default;
  TComPtr(const TComPtr& other) : TComPtr(Borrow(other.Get())) {}
  TComPtr(TComPtr&& other) noexcept : object_(other.Release()) {}
  TComPtr& operator=(TComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~TComPtr() {
    if (object_) object_->Release();
  }

  // Takes over the caller's reference, or adds one.
  static TComPtr Own(Interface* object) {
    TComPtr owner;
    owner.object_ = object;
    return owner;
  }
  static TComPtr Borrow(Interface* object) {
    if (object) object->AddRef();
    return Own(object);
  }

  explicit operator bool() const { return object_ != nullptr; }
  Interface* operator->() const { return object_; }
  Interface* Get() const { return object_; }
  Interface* Release() { return std::exchange(object_, nullptr); }
  // For a call that writes a new reference through a pointer.
  Interface** Receive() {
    *this = TComPtr();
    return &object_;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  // None when the object lacks that interface.
  template <class Other>
  TComPtr<Other> As() const {
    TComPtr<Other> other;
    if (object_) object_->QueryInterface(__uuidof(Other), other.ReceiveVoid());
    return other;
  }

 private:
  Interface* object_ = nullptr;
};

template <class Interface>
TComPtr<Interface> CreateComObject(const CLSID& class_id, std::string_view action,
                                   const IID& interface_id = __uuidof(Interface)) {
  TComPtr<Interface> object;
  CheckCom(CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER, interface_id, object.ReceiveVoid()),
           action);
  return object;
}

using TBstr = TOwnedHandle<BSTR, SysFreeString>;

TBstr ToBstr(std::string_view text);
// Null is the empty text.
std::string FromBstr(BSTR text);

// Has the layout of a VARIANT, so that an array of these can stand for an array of those.
class TVariant {
 public:
  TVariant() { VariantInit(&value_); }
  TVariant(TVariant&& other) noexcept : TVariant() { std::swap(value_, other.value_); }
  TVariant& operator=(TVariant other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~TVariant() { VariantClear(&value_); }

  const VARIANT& Get() const { return value_; }
  // Empties it, for a call or an assignment that fills it.
  VARIANT* Receive() {
    VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

// Texts, numbers, booleans, dates and arrays of them. Anything else, an object too, is null.
TJson VariantToJson(const VARIANT& value);

}  // namespace zorv
