#include "winupdate/windows/dispatch.h"

#include <atomic>

#include "base/owners.h"
#include "platform/windows/com.h"
#include "winupdate/log.h"

namespace zorv {
namespace {

void Check(HRESULT result) {
  if (FAILED(result)) throw EAgentError(result, "", "");
}

[[noreturn]] void ThrowException(EXCEPINFO& info) {
  if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  const TBstr source(info.bstrSource), description(info.bstrDescription), help_file(info.bstrHelpFile);
  throw EAgentError(info.scode != 0 ? info.scode : DISP_E_EXCEPTION, FromBstr(source.Get()),
                    FromBstr(description.Get()));
}

TVariant ToVariant(const TAgentValue& value);
TAgentValue FromVariant(const VARIANT& value);

class TDispatchObject : public IAgentObject {
 public:
  explicit TDispatchObject(TComPtr<IDispatch> object) : object_(std::move(object)) {}

  TAgentValue Call(const std::string& name, const TAgentValues& arguments) override {
    return Invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments);
  }
  void Put(const std::string& name, const TAgentValue& value) override {
    Invoke(name, DISPATCH_PROPERTYPUT, {value});
  }
  TComPtr<IDispatch> Object() const { return object_; }

 private:
  TAgentValue Invoke(const std::string& name, WORD kind, const TAgentValues& arguments) {
    std::wstring wide_name = ToWide(name);
    wchar_t* names = wide_name.data();
    DISPID member = 0, put = DISPID_PROPERTYPUT;
    Check(object_->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &member));

    std::vector<TVariant> last_first;
    std::transform(arguments.rbegin(), arguments.rend(), std::back_inserter(last_first), ToVariant);
    const bool is_put = kind == DISPATCH_PROPERTYPUT;
    DISPPARAMS parameters{reinterpret_cast<VARIANT*>(last_first.data()), is_put ? &put : nullptr,
                          last_first.size(), is_put};
    TVariant answer;
    EXCEPINFO exception{};
    const HRESULT result = object_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                                           is_put ? nullptr : answer.Receive(), &exception, nullptr);
    if (result == DISP_E_EXCEPTION) ThrowException(exception);
    Check(result);
    return FromVariant(answer.Get());
  }

  TComPtr<IDispatch> object_;
};

// The agent takes, for any of its callbacks, an object whose default member can be called.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"  // COM's interfaces have none
class TCallbackObject final : public IDispatch {
 public:
  explicit TCallbackObject(TAgentCallback callback) : callback_(std::move(callback)) {}

  STDMETHODIMP QueryInterface(REFIID id, void** object) override {
    *object = id == IID_IUnknown || id == IID_IDispatch ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --references_;
    const std::unique_ptr<TCallbackObject> ending(left == 0 ? this : nullptr);
    return left;
  }

  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }

  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (member != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
    try {
      TAgentValues arguments;
      for (UINT i = parameters ? parameters->cArgs : 0; i > 0; --i)
        arguments.push_back(FromVariant(parameters->rgvarg[i - 1]));
      callback_(arguments);
    } catch (const std::exception& error) {
      ZorvwuaLog().Log(sllDebug, "A callback of the agent failed: %", error.what());
    }
    return S_OK;
  }

 private:
  const TAgentCallback callback_;
  std::atomic<ULONG> references_ = 1;
};

TVariant ToVariant(const TAgentValue& value) {
  TVariant result;
  VARIANT& out = *result.Receive();
  const auto set_object = [&](IDispatch* object) {
    out.pdispVal = object;
    out.vt = VT_DISPATCH;
  };
  const auto set_scalar = [&](const TJson& scalar) {
    if (const bool* flag = scalar.If<bool>()) {
      out.boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
      out.vt = VT_BOOL;
    } else if (const int64_t* number = scalar.If<int64_t>()) {
      out.lVal = static_cast<LONG>(*number);
      out.vt = VT_I4;
    } else if (!scalar.IsNull()) {
      out.bstrVal = ToBstr(scalar.AsText()).Release();
      out.vt = VT_BSTR;
    }
  };
  std::visit(TOverloaded{set_scalar,
                         [&](const std::shared_ptr<IAgentObject>& object) {
                           set_object(static_cast<TDispatchObject&>(*object).Object().Release());
                         },
                         [&](const TAgentCallback& callback) {
                           set_object(std::make_unique<TCallbackObject>(callback).release());
                         }},
             value.Value());
  return result;
}

TAgentValue Wrap(TComPtr<IDispatch> object) {
  if (!object) return {};
  return std::shared_ptr<IAgentObject>(std::make_shared<TDispatchObject>(std::move(object)));
}

TAgentValue FromVariant(const VARIANT& value) {
  if (value.vt & VT_BYREF) {
    TVariant target;
    Check(VariantCopyInd(target.Receive(), const_cast<VARIANT*>(&value)));
    return FromVariant(target.Get());
  }
  if (value.vt == VT_DISPATCH) return Wrap(TComPtr<IDispatch>::Borrow(value.pdispVal));
  if (value.vt == VT_UNKNOWN) return Wrap(TComPtr<IUnknown>::Borrow(value.punkVal).As<IDispatch>());
  if (value.vt == VT_DECIMAL) return static_cast<int64_t>(value.decVal.Lo64);
  return VariantToJson(value);
}

}  // namespace

TAgentValue CreateDispatchObject(const std::string& prog_id) {
  CLSID class_id{};
  Check(CLSIDFromProgID(ToWide(prog_id).c_str(), &class_id));
  TComPtr<IDispatch> object;
  Check(CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.ReceiveVoid()));
  return Wrap(std::move(object));
}

}  // namespace zorv
