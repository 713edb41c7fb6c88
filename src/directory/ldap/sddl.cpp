/*
 * Renders a self-relative Windows security descriptor as SDDL text. SecurityDescriptorToSddl reads
 * the header, then lets ReadAccount write owner and group, and ReadList the two access control
 * lists, entry by entry through ReadEntry. Offsets count from the start of the descriptor, and
 * ReadAccount and ReadList take their reader by value, so they can seek without moving the
 * caller's position. A malformed part or an unknown entry type gives no text at all, not a partial
 * one.
 */
#include "directory/ldap/sddl.h"

#include "base/format.h"
#include "base/text.h"
#include "directory/identifiers.h"

namespace zorv {
namespace {

struct TCode {
  uint32_t value;
  std::string_view text;
};

constexpr uint8_t kMandatoryLabel = 0x11;
constexpr TCode kEntryTypes[] = {{0, "A"},    {1, "D"},  {2, "AU"},
                                 {3, "AL"},   {5, "OA"}, {6, "OD"},
                                 {7, "OU"},   {8, "OL"}, {kMandatoryLabel, "ML"},
                                 {0x13, "SP"}};
constexpr TCode kEntryFlags[] = {{0x1, "OI"},  {0x2, "CI"},  {0x4, "NP"},  {0x8, "IO"},
                                 {0x10, "ID"}, {0x20, "CR"}, {0x40, "SA"}, {0x80, "FA"}};
constexpr TCode kRights[] = {{0x1, "CC"},       {0x2, "DC"},        {0x4, "LC"},        {0x8, "SW"},
                             {0x10, "RP"},      {0x20, "WP"},       {0x40, "DT"},       {0x80, "LO"},
                             {0x100, "CR"},     {0x10000, "SD"},    {0x20000, "RC"},    {0x40000, "WD"},
                             {0x80000, "WO"},   {0x10000000, "GA"}, {0x20000000, "GX"}, {0x40000000, "GW"},
                             {0x80000000, "GR"}};
// In a mandatory label the low mask bits have meanings of their own: 0x1 is "NW" here, but "CC" in
// kRights.
constexpr TCode kLabelRights[] = {{0x1, "NW"}, {0x2, "NR"}, {0x4, "NX"}};

// The control bits of the DACL; those of the SACL lie one place higher.
constexpr TCode kListFlags[] = {{0x1000, "P"}, {0x100, "AR"}, {0x400, "AI"}};
constexpr uint16_t kDaclPresent = 0x4, kSaclPresent = 0x10, kSelfRelative = 0x8000;

constexpr std::pair<std::string_view, std::string_view> kWellKnownSids[] = {
    {"S-1-1-0", "WD"},           {"S-1-3-0", "CO"},      {"S-1-3-1", "CG"},     {"S-1-3-4", "OW"},
    {"S-1-5-2", "NU"},           {"S-1-5-4", "IU"},      {"S-1-5-6", "SU"},     {"S-1-5-7", "AN"},
    {"S-1-5-9", "ED"},           {"S-1-5-10", "PS"},     {"S-1-5-11", "AU"},    {"S-1-5-12", "RC"},
    {"S-1-5-18", "SY"},          {"S-1-5-19", "LS"},     {"S-1-5-20", "NS"},    {"S-1-5-33", "WR"},
    {"S-1-15-2-1", "AC"},        {"S-1-16-4096", "LW"},  {"S-1-16-8192", "ME"}, {"S-1-16-8448", "MP"},
    {"S-1-16-12288", "HI"},      {"S-1-16-16384", "SI"}, {"S-1-18-1", "AS"},    {"S-1-18-2", "SS"},
    {"S-1-5-84-0-0-0-0-0", "UD"}};
constexpr TCode kBuiltInAccounts[] = {
    {544, "BA"}, {545, "BU"}, {546, "BG"}, {547, "PU"}, {548, "AO"}, {549, "SO"}, {550, "PO"}, {551, "BO"},
    {552, "RE"}, {554, "RU"}, {555, "RD"}, {556, "NO"}, {558, "MU"}, {559, "LU"}, {568, "IS"}, {569, "CY"},
    {573, "ER"}, {574, "CD"}, {575, "RA"}, {576, "ES"}, {577, "MS"}, {578, "HA"}, {579, "AA"}, {580, "RM"}};
// These are the last parts of SIDs issued by the domain itself, so they apply just under the
// domain_sid that the caller gives.
constexpr TCode kDomainAccounts[] = {{498, "RO"}, {500, "LA"}, {501, "LG"}, {512, "DA"}, {513, "DU"},
                                     {514, "DG"}, {515, "DC"}, {516, "DD"}, {517, "CA"}, {518, "SA"},
                                     {519, "EA"}, {520, "PA"}, {522, "CN"}, {525, "AP"}, {526, "KA"},
                                     {527, "EK"}, {553, "RS"}};

std::string_view TextOf(std::span<const TCode> codes, uint32_t value) {
  const auto found = std::ranges::find(codes, value, &TCode::value);
  return found == codes.end() ? "" : found->text;
}

// Codes come out in the order of the table. Bits without a code are left out, which ReadList
// relies on: it passes the whole control word.
std::string FlagsText(std::span<const TCode> codes, uint32_t bits) {
  std::string text;
  for (const TCode& code : codes) {
    if (bits & code.value) text += code.text;
  }
  return text;
}

// One unnamed bit turns the whole mask to hex, so that no right gets lost: 0x20014 gives "LCRPRC",
// but 0x20214 gives "0x20214".
std::string RightsText(std::span<const TCode> codes, uint32_t mask) {
  uint32_t unnamed = mask;
  for (const TCode& code : codes) unnamed &= ~code.value;
  return unnamed ? Sprintf("0x%x", mask) : FlagsText(codes, mask);
}

std::string ReadAccount(TByteReader reader, std::string_view domain_sid) {
  const std::optional<std::string> sid = SidToText(ReadSidBytes(reader));
  if (!sid) throw EConvertError("Invalid SID");
  for (const auto& [known, name] : kWellKnownSids) {
    if (known == *sid) return std::string(name);
  }
  const std::string_view text = *sid;
  // "S-1-5-32-544" splits into the issuer "S-1-5-32" and the number 544, which gives "BA".
  const std::string_view issuer = text.substr(0, text.rfind('-'));
  const uint32_t rid = ParseInteger<uint32_t>(text.substr(issuer.size() + 1)).value_or(0);
  const std::string_view name = issuer == "S-1-5-32"   ? TextOf(kBuiltInAccounts, rid)
                                : issuer == domain_sid ? TextOf(kDomainAccounts, rid)
                                                       : "";
  // An account of another domain keeps its full SID, as its number means nothing without the
  // domain.
  return std::string(name.empty() ? text : name);
}

std::string ReadEntry(TByteReader& list, std::string_view domain_sid) {
  const uint8_t type = list.ReadByte();
  const uint8_t flags = list.ReadByte();
  const std::string_view type_text = TextOf(kEntryTypes, type);
  if (type_text.empty()) throw EConvertError("Unsupported access control entry");
  // The size includes the 4 bytes of type, flags and size itself: 36 leaves 32 for the body. With
  // a reader of its own for the body, the list moves on to the next entry even if bytes are left
  // over.
  TByteReader entry(list.Read(uint64_t{list.ReadLittleEndian<uint16_t>()} - 4));

  const auto mask = entry.ReadLittleEndian<uint32_t>();
  // The object types, whose codes start with 'O', have a word here that tells which of the two
  // GUIDs follow; with 2 alone, the first GUID is the inherited one.
  const uint32_t guids = type_text.starts_with('O') ? entry.ReadLittleEndian<uint32_t>() : 0;
  const std::string object = guids & 1 ? ToLower(GuidToText(entry.Read(kGuidSize))) : "";
  const std::string inherited = guids & 2 ? ToLower(GuidToText(entry.Read(kGuidSize))) : "";
  return Format("(%;%;%;%;%;%)", type_text, FlagsText(kEntryFlags, flags),
                type == kMandatoryLabel ? RightsText(kLabelRights, mask) : RightsText(kRights, mask), object,
                inherited, ReadAccount(entry, domain_sid));
}

std::string ReadList(TByteReader reader, uint32_t offset, uint32_t control, std::string_view domain_sid) {
  std::string text = FlagsText(kListFlags, control);
  // A list that is present with offset 0 restricts nothing. That differs from a list with no
  // entries, which gives the flags alone.
  if (offset == 0) return text + "NO_ACCESS_CONTROL";
  // The size lies 2 bytes into the list. Adding in 64 bits keeps an offset near 0xFFFFFFFF from
  // wrapping round to the start.
  const auto size = reader.Seek(offset + uint64_t{2}).ReadLittleEndian<uint16_t>();
  TByteReader list(reader.Seek(offset).Read(size));
  auto count = list.Seek(4).ReadLittleEndian<uint16_t>();
  // The count at 4 is followed by 2 unused bytes, so the entries start at 8.
  for (list.Skip(2); count > 0; --count) text += ReadEntry(list, domain_sid);
  return text;
}

}  // namespace

std::optional<std::string> SecurityDescriptorToSddl(std::string_view bytes, std::string_view domain_sid) try {
  TByteReader reader(bytes);
  const uint8_t revision = reader.ReadByte();
  const auto control = reader.Seek(2).ReadLittleEndian<uint16_t>();
  // Without kSelfRelative the next fields would be pointers and not offsets.
  if (revision != 1 || !(control & kSelfRelative)) return std::nullopt;
  const auto owner = reader.ReadLittleEndian<uint32_t>();
  const auto group = reader.ReadLittleEndian<uint32_t>();
  const auto sacl = reader.ReadLittleEndian<uint32_t>();
  const auto dacl = reader.ReadLittleEndian<uint32_t>();

  std::string text;
  // An offset of 0 means that there is no owner, and the part is left out; likewise for the group.
  if (owner) text += "O:" + ReadAccount(reader.Seek(owner), domain_sid);
  if (group) text += "G:" + ReadAccount(reader.Seek(group), domain_sid);
  if (control & kDaclPresent) text += "D:" + ReadList(reader, dacl, control, domain_sid);
  // The shift brings the SACL's control bits to the places in kListFlags: 0x2000 becomes 0x1000,
  // "P".
  if (control & kSaclPresent) text += "S:" + ReadList(reader, sacl, control >> 1U, domain_sid);
  return text;
} catch (const EError&) {
  return std::nullopt;
}

}  // namespace zorv
