/*
 * Turns stored attribute values into text or JSON, as the storage of the attribute directs.
 * AttributeValueToVariant settles raw values, nulls, booleans and numbers, and hands the rest to
 * AttributeValueMakeReadable. That one asks Convert and, when it has nothing to offer, keeps UTF-8
 * text and writes other bytes as hexadecimal. UnicodePwdValue goes the other way and encodes a
 * password.
 */
#include "directory/ldap/values.h"

#include "base/encoding.h"
#include "base/format.h"
#include "base/unicode.h"
#include "directory/identifiers.h"
#include "directory/ldap/flags.h"
#include "directory/ldap/sddl.h"

namespace zorv {
namespace {

std::optional<std::string> FileTimeText(std::string_view value) {
  constexpr char kNever[] = "Never expires";
  const std::optional<int64_t> ticks = ParseInt64(value);
  // Digits that do not fit 64 signed bits lie beyond any date, so they too count as never.
  if (!ticks) return IsDigits(value) ? std::optional(kNever) : std::nullopt;
  // Zero is no date. The readable text then stays "0", while AttributeValueToVariant has already
  // made it null.
  if (*ticks == 0) return std::nullopt;
  if (*ticks < 0 || *ticks == INT64_MAX) return kNever;
  const TDateTime time = TDateTime::FromFileTime(static_cast<uint64_t>(*ticks));
  return time.IsInCalendar() ? std::optional(time.IsoText()) : std::nullopt;
}

// Spans are stored as negative counts of 100 ns.
std::optional<std::string> TimeSpanText(std::string_view value) {
  const std::optional<int64_t> ticks = ParseInt64(value);
  if (!ticks) return std::nullopt;
  // Dividing before taking the absolute value keeps the smallest 64-bit number from overflowing.
  // For example, -864000000000 gives 86400 seconds, shown as "1d 00:00:00".
  const int64_t seconds = std::abs(*ticks / 10'000'000);
  return Sprintf("%dd %02d:%02d:%02d", seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}

// "20240102030405.0Z"
std::optional<std::string> GeneralizedTimeText(std::string_view value) {
  if (value.size() != 17 || !IsDigits(value.substr(0, 14))) return std::nullopt;
  const auto field = [&](size_t at, size_t size) {
    return ParseInteger<int>(value.substr(at, size)).value_or(0);
  };
  // The digits were checked above, so the zero that stands in for a failed parse does not come
  // into play.
  const auto time = TDateTime::FromCalendar(
      {field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2)});
  return time ? std::optional(time->IsoText()) : std::nullopt;
}

std::optional<std::string> Convert(std::string_view value, TLdapAttributeTypeStorage storage,
                                   std::string_view domain_sid) {
  switch (storage) {
    case atsAny: return std::nullopt;
    case atsFileTime: return FileTimeText(value);
    case atsTimeSpan: return TimeSpanText(value);
    case atsTextTime: return GeneralizedTimeText(value);
    case atsSid: return SidToText(value);
    case atsGuid: return value.size() == kGuidSize ? std::optional(GuidToText(value)) : std::nullopt;
    case atsSecurityDescriptor: return SecurityDescriptorToSddl(value, domain_sid);
    // A fixed text, so that neither the password nor its length shows.
    case atsUnicodePwd: return "xxxxxxxx";
    default: return std::string(value);
  }
}

template <class Flags>
TJson FlagsToVariant(int64_t number, bool raw) {
  return raw ? TJson(number) : TJson(Flags::FromInteger(number).ShortNames());
}

// Null for a storage that holds no number.
TJson NumberToVariant(int64_t number, TLdapAttributeTypeStorage storage, TLdapResultOptions options) {
  switch (storage) {
    case atsAny:
    case atsInteger: return number;
    case atsIntegerUserAccountControl:
      return FlagsToVariant<TUserAccountControls>(number, options.Has(roRawUac));
    case atsIntegerSystemFlags: return FlagsToVariant<TSystemFlags>(number, options.Has(roRawFlags));
    case atsIntegerGroupType: return FlagsToVariant<TGroupTypes>(number, options.Has(roRawGroupType));
    case atsIntegerMsdsSupportedEncryptionTypes:
      return FlagsToVariant<TMsdsSupportedEncryptionTypes>(number, options.Has(roRawEncryptionTypes));
    case atsIntegerAccountType: {
      const TEnumerator& type = EnumeratorOf(TSamAccountType{number});
      // A type without a known name stays a number, so that its value is not lost.
      return type.value == satUnknown || options.Has(roRawAccountType) ? TJson(number) : type.ShortName();
    }
    default: return {};
  }
}

}  // namespace

std::string AttributeValueMakeReadable(std::string_view value, TLdapAttributeTypeStorage storage,
                                       std::string_view domain_sid) {
  if (std::optional<std::string> text = Convert(value, storage, domain_sid)) return std::move(*text);
  return IsValidUtf8(value) ? std::string(value) : ToHex(value);
}

TJson AttributeValueToVariant(std::string_view value, TLdapAttributeTypeStorage storage,
                              TLdapResultOptions options, std::string_view domain_sid) {
  // Comes first, so raw values override every conversion below.
  if (options.Has(roRawValues) || storage == atsRawUtf8) return value;
  if (storage == atsFileTime && value == "0") return {};
  if (storage == atsAny && !options.Has(roRawBoolean) && (value == "TRUE" || value == "FALSE")) {
    return value == "TRUE";
  }
  // A postal code such as "01234" only looks like a number.
  const std::optional<int64_t> number = ParseInt64(value);
  // The comparison applies only where the storage is unknown; with a known storage, any text that
  // parses is taken as its number.
  if (number && (storage != atsAny || std::to_string(*number) == value)) {
    // Null means that the storage is not numeric. The digits of a file time, for instance, parse
    // as a number but go on to become a date.
    if (TJson converted = NumberToVariant(*number, storage, options); !converted.IsNull()) return converted;
  }
  return AttributeValueMakeReadable(value, storage, domain_sid);
}

TSecret UnicodePwdValue(const TSecret& password) {
  std::u16string units = Utf8ToUtf16(password.Reveal());
  std::string bytes;
  // Two bytes for each unit and for each of the two quotes. With the full size reserved, the
  // string does not grow by reallocation, which would leave parts of the password in freed memory.
  bytes.reserve(2 * units.size() + 4);
  AppendLittleEndian(bytes, u'"');
  // Volatile keeps the compiler from dropping the zeroes written to a buffer that is about to be
  // freed.
  for (volatile char16_t& unit : units) {
    AppendLittleEndian<char16_t>(bytes, unit);
    unit = 0;
  }
  AppendLittleEndian(bytes, u'"');
  return TSecret(std::move(bytes));
}

}  // namespace zorv
