#include "archive/sevenzip_abi.h"

namespace zorv::sevenzip {

// Before version 23, and on request since, the interfaces begin with a destructor that shifts their methods.
TClearVariant* FindVariantClearer(const TSharedLibrary& library) {
  constexpr uint32_t kInterfaceType = 0;
  const auto module_property = library.Find<TResult(uint32_t, TVariant*)>("GetModuleProp");
  TVariant type{};
  if (!module_property || module_property(kInterfaceType, &type) != kOk || type.number != 0) return nullptr;
  return library.Find<TClearVariant>("VariantClear");
}

}  // namespace zorv::sevenzip
