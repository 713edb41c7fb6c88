#include "platform/entry_rules.h"

namespace zorv {
namespace {

// The values of the system's headers, which this file cannot include.
constexpr uint32_t kDirectory = 0x10;            // FILE_ATTRIBUTE_DIRECTORY
constexpr uint32_t kReparsePoint = 0x400;        // FILE_ATTRIBUTE_REPARSE_POINT
constexpr uint32_t kNameSurrogate = 0x20000000;  // the bit that IsReparseTagNameSurrogate tests
// Older systems know no such class; Wine and some file systems know it but do not serve it.
constexpr uint32_t kInvalidFunction = 1;    // ERROR_INVALID_FUNCTION: not implemented, or an invalid request
constexpr uint32_t kNotSupported = 50;      // ERROR_NOT_SUPPORTED
constexpr uint32_t kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER: an unknown class or flag
constexpr uint32_t kInvalidLevel = 124;     // ERROR_INVALID_LEVEL: an unknown class, from some redirectors

}  // namespace

TFileKind KindOfEntry(uint32_t attributes, uint32_t reparse_tag) {
  if ((attributes & kReparsePoint) && (reparse_tag & kNameSurrogate)) return TFileKind::Link;
  return attributes & kDirectory ? TFileKind::Folder : TFileKind::File;
}

bool LacksInformationClass(uint32_t error) {
  return error == kInvalidParameter || error == kNotSupported || error == kInvalidFunction ||
         error == kInvalidLevel;
}

}  // namespace zorv
