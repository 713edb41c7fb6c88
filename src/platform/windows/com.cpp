#include "platform/windows/com.h"

namespace zorv {
namespace {

TVariant Converted(const VARIANT& value, VARTYPE type) {
  TVariant result;
  VariantChangeType(result.Receive(), const_cast<VARIANT*>(&value), 0, type);
  return result;
}

TJson ArrayToJson(SAFEARRAY* array, VARTYPE item_type) {
  if (!array || array->cDims != 1) return nullptr;
  TJsonArray items;
  for (ULONG index = 0; index < array->rgsabound[0].cElements; ++index) {
    VARIANT item;
    item.vt = item_type | VT_BYREF;
    item.byref = static_cast<char*>(array->pvData) + size_t{index} * array->cbElements;
    items.push_back(VariantToJson(item));
  }
  return items;
}

}  // namespace

TComScope::TComScope(COINIT model) {
  const HRESULT result = CoInitializeEx(nullptr, model);
  if (result == RPC_E_CHANGED_MODE) return;
  CheckCom(result, "Unable to initialize COM");
  entered_ = true;
}

TComScope::~TComScope() {
  if (entered_) CoUninitialize();
}

TBstr ToBstr(std::string_view text) {
  const std::wstring wide = ToWide(text);
  TBstr result(SysAllocStringLen(wide.data(), wide.size()));
  if (!result) throw std::bad_alloc();
  return result;
}

std::string FromBstr(BSTR text) { return text ? FromWide({text, SysStringLen(text)}) : ""; }

TJson VariantToJson(const VARIANT& value) {
  if (value.vt & VT_BYREF) {
    TVariant target;
    VariantCopyInd(target.Receive(), const_cast<VARIANT*>(&value));
    return VariantToJson(target.Get());
  }
  if (value.vt & VT_ARRAY) return ArrayToJson(value.parray, value.vt & VT_TYPEMASK);
  switch (value.vt) {
    case VT_BSTR: return FromBstr(value.bstrVal);
    case VT_BOOL: return value.boolVal != VARIANT_FALSE;
    case VT_DATE: return TDateTime::FromDays(value.date);
    case VT_UI8: return value.ullVal;
    case VT_ERROR: return value.scode;
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_INT:
    case VT_UINT: return Converted(value, VT_I8).Get().llVal;
    case VT_DECIMAL:
      if (const TVariant whole = Converted(value, VT_I8);
          value.decVal.scale == 0 && whole.Get().vt == VT_I8) {
        return whole.Get().llVal;
      }
      [[fallthrough]];
    case VT_R4:
    case VT_R8:
    case VT_CY: return Converted(value, VT_R8).Get().dblVal;
    default: return nullptr;
  }
}

}  // namespace zorv
