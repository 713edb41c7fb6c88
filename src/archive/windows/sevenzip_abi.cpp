/*
 * Clears the library's variants with the system's own PropVariantClear, for which TVariant must
 * have the size of PROPVARIANT.
 */
#include "archive/sevenzip_abi.h"

#include "platform/windows/win32.h"

#include <objbase.h>

namespace zorv::sevenzip {
namespace {

TResult ZORV_STDCALL Clear(TVariant* value) {
  static_assert(sizeof(TVariant) == sizeof(PROPVARIANT));
  return PropVariantClear(reinterpret_cast<PROPVARIANT*>(value));
}

}  // namespace

TClearVariant* FindVariantClearer(const TSharedLibrary&) { return Clear; }

}  // namespace zorv::sevenzip
