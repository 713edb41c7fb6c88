/*
 * Loads the 7-Zip library, lists the formats it knows and makes archive readers for them. T7zLib
 * finds the entry points and fills formats_ by passing each property through Read, which copies
 * the value out of the library's variant and frees it. ReadFormat and Text then interpret the
 * copied bytes.
 */
#include "archive/sevenzip_library.h"

#include <cstring>

#include "archive/zip.h"
#include "base/bytes.h"
#include "base/format.h"
#include "base/unicode.h"

namespace zorv::sevenzip {
namespace {

using TCountFormats = TResult ZORV_STDCALL(uint32_t* count);
using TGetFormatProperty = TResult ZORV_STDCALL(uint32_t index, uint32_t property, TVariant* value);

TFormat ReadFormat(const std::function<TValue(TFormatProperty)>& property) {
  TFormat format{.name = property(kFormatName).Text(),
                 .extensions = StrSplit(property(kExtensions).Text(), " "),
                 .signature_offset = property(kSignatureOffset).number};
  // The class id comes as raw bytes in a text value, so it is copied as it is and not through
  // Text.
  property(kClassId).bytes.copy(reinterpret_cast<char*>(&format.class_id), sizeof format.class_id);
  if (std::string only = property(kSignature).bytes; !only.empty())
    format.signatures.push_back(std::move(only));
  const std::string several = property(kSignatures).bytes;
  // Each signature follows a byte with its length: 2 a b 1 c gives ab and c.
  for (TByteReader reader(several); !reader.AtEnd();)
    format.signatures.emplace_back(reader.Read(reader.ReadByte()));
  return format;
}

}  // namespace

// Where wchar_t has 32 bits, a character beyond 16 comes either whole or as two surrogates.
std::string TValue::Text() const {
  std::u16string units;
  for (TByteReader reader(bytes); reader.Remaining() >= sizeof(wchar_t);) {
    const char32_t unit = reader.ReadLittleEndian<std::make_unsigned_t<wchar_t>>();
    // Halves of a surrogate pair pass here singly and are joined by the conversion at the end. A
    // whole U+1F600 goes below and becomes D83D DE00.
    if (unit <= 0xFFFF) {
      units += static_cast<char16_t>(unit);
    } else {
      std::string character;
      AppendUtf8(character, unit);
      units += Utf8ToUtf16(character);
    }
  }
  return Utf16ToUtf8(units);
}

void ReleaseArchive(IArchive* archive) {
  archive->Close();
  archive->Release();
}

T7zLib::T7zLib(const std::string& path) {
  const TSharedLibrary library(path);
  create_object_ = library.Find<TCreateObject>("CreateObject");
  clear_variant_ = FindVariantClearer(library);
  const auto count_formats = library.Find<TCountFormats>("GetNumberOfFormats");
  const auto format_property = library.Find<TGetFormatProperty>("GetHandlerProperty2");
  uint32_t count = 0;
  // Missing functions are tested first, so count_formats is not called through null.
  if (!create_object_ || !clear_variant_ || !count_formats || !format_property ||
      count_formats(&count) != kOk) {
    throw EError(Format("% is not a usable 7-Zip library", path));
  }
  for (uint32_t index = 0; index < count; ++index) {
    formats_.push_back(ReadFormat([&](TFormatProperty property) {
      return Read([&](TVariant* value) { return format_property(index, property, value); });
    }));
  }
}

TArchive T7zLib::NewReader(const TFormat& format) const {
  IArchive* archive = nullptr;
  // On failure the pointer stays null, which the caller must test before use.
  create_object_(&format.class_id, &IArchive::kId, &archive);
  return TArchive(archive);
}

TValue T7zLib::Read(const std::function<TResult(TVariant*)>& call) const {
  TVariant variant{};
  // Runs on a throw too, and otherwise after value has its own copy of the bytes.
  const TScopeExit clear([&] { clear_variant_(&variant); });
  if (call(&variant) < 0) throw EZipError("Unable to read a property of the archive");
  TValue value;
  if (variant.type == TVariant::kUnsigned) value.number = variant.number;
  // The library's true is -1 in a flag; this makes it 1.
  if (variant.type == TVariant::kBoolean) value.number = variant.flag != 0;
  if (variant.type == TVariant::kFileTime && variant.file_time != 0) {
    value.time = TDateTime::FromFileTime(variant.file_time);
  }
  if (variant.type == TVariant::kText && variant.text) {
    uint32_t size = 0;
    // The four bytes before the text hold its size in bytes, so zeros inside a signature do not
    // end it.
    std::memcpy(&size, reinterpret_cast<const char*>(variant.text) - sizeof size, sizeof size);
    value.bytes = ViewOfBytes(variant.text, size);
  }
  return value;
}

}  // namespace zorv::sevenzip
