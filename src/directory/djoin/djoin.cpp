#include "directory/djoin/djoin.h"

#include "base/encoding.h"
#include "base/text.h"
#include "base/unicode.h"
#include "directory/djoin/ndr.h"
#include "directory/identifiers.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr uint32_t kWin7BlobFormat = 1;
constexpr uint32_t kPackageFormat = 2;
constexpr std::string_view kWin7BlobPart = "631C7621-5289-4321-BC9E-80F843F868C3";
constexpr std::string_view kJoinProviderPart = "FC0CCF25-7FFA-474A-8611-69FFE269645F";
constexpr std::string_view kPolicyPart = "68FB602A-0C09-48CE-B75F-07B7BD58F7EC";

constexpr std::string_view kBlobMismatch = "Expected blob size and actual size differs: %d - %d";
constexpr std::string_view kPolicyMismatch = "Expected GPO data size and actual size differs: %d - %d";
constexpr std::string_view kArrayMismatch = "Expected array count and actual count differs: %d - %d";

// A count, and a pointer to that many bytes or elements.
struct TCounted {
  explicit TCounted(TNDRUnpackContext& ndr) : count(ndr.ReadDword()), present(ndr.ReadPointer()) {}

  std::string_view ReadBytes(TNDRUnpackContext& ndr, std::string_view mismatch = kBlobMismatch) const {
    if (!present) return {};
    ndr.ReadCount(count, mismatch);
    return ndr.Read(count);
  }

  // The fixed parts of the elements. Each takes bytes, so a false count cannot fill the memory.
  template <class Element>
  std::vector<Element> ReadArray(TNDRUnpackContext& ndr) const {
    std::vector<Element> elements;
    if (!present) return elements;
    ndr.ReadCount(count, kArrayMismatch);
    while (elements.size() < count) elements.emplace_back(ndr);
    return elements;
  }

  uint32_t count;
  bool present;
};

struct TStringPointer {
  explicit TStringPointer(TNDRUnpackContext& ndr) : present(ndr.ReadPointer()) {}

  // ODJ_UNICODE_STRING, whose two lengths the string itself repeats.
  static TStringPointer AfterLengths(TNDRUnpackContext& ndr) {
    ndr.ReadWord();
    ndr.ReadWord();
    return TStringPointer(ndr);
  }

  std::string_view ReadUnits(TNDRUnpackContext& ndr) const { return present ? ndr.ReadWideString() : ""; }
  std::string ReadText(TNDRUnpackContext& ndr) const {
    return std::string(Trim(Utf16BytesToUtf8(ReadUnits(ndr))));
  }

  bool present;
};

// The fixed parts of array elements, with their fields in the order of the stream.
struct TBlob {
  explicit TBlob(TNDRUnpackContext& ndr) : format(ndr.ReadDword()), data(ndr) {}
  uint32_t format;
  TCounted data;
};

struct TPackagePart {
  explicit TPackagePart(TNDRUnpackContext& ndr)
      : type(GuidToText(ndr.ReadGuid())), flags(ndr.ReadDword()), data(ndr), extension(ndr) {}
  std::string type;
  uint32_t flags;
  TCounted data;
  TCounted extension;
};

struct TPolicyElementList {
  explicit TPolicyElementList(TNDRUnpackContext& ndr)
      : source(ndr), root_key(ndr.ReadDword()), elements(ndr) {}
  TStringPointer source;
  uint32_t root_key;
  TCounted elements;
};

struct TPolicyElement {
  explicit TPolicyElement(TNDRUnpackContext& ndr) : key(ndr), name(ndr), type(ndr.ReadDword()), data(ndr) {}
  TStringPointer key;
  TStringPointer name;
  uint32_t type;
  TCounted data;
};

void ReadTopPointer(TNDRUnpackContext& ndr) {
  if (!ndr.ReadPointer()) throw ENdrError("Invalid NDR data: the top-level pointer is null");
}

TSecret WithoutTerminator(std::string_view units) {
  if (units.ends_with(std::string_view("\0\0", 2))) units.remove_suffix(2);
  return TSecret(units);
}

// Unlike the other structures, this one has no pointer before it.
void ReadWin7Blob(TNDRUnpackContext ndr, TDJoin& join) {
  const TStringPointer domain(ndr), machine_name(ndr), password(ndr);
  ndr.ReadDword();  // padding
  const auto netbios_name = TStringPointer::AfterLengths(ndr);
  const auto dns_name = TStringPointer::AfterLengths(ndr);
  const auto forest_name = TStringPointer::AfterLengths(ndr);
  const std::string_view guid = ndr.ReadGuid();
  const bool has_sid = ndr.ReadPointer();
  const TStringPointer dc_name(ndr), dc_address(ndr);
  join.dc_address_type = ndr.ReadDword();
  ndr.ReadGuid();
  const TStringPointer dc_domain(ndr), dc_forest(ndr);
  join.dc_flags = ndr.ReadDword();
  const TStringPointer dc_site(ndr), client_site(ndr);
  join.options = ndr.ReadDword();

  const bool has_guid =
      guid.find_first_not_of('\0') != guid.npos && guid.find_first_not_of('\xFF') != guid.npos;
  join.domain_guid = has_guid ? GuidToText(guid) : "";
  join.domain = domain.ReadText(ndr);
  join.machine_name = machine_name.ReadText(ndr);
  join.machine_password = WithoutTerminator(password.ReadUnits(ndr));
  join.netbios_domain_name = netbios_name.ReadText(ndr);
  join.dns_domain_name = dns_name.ReadText(ndr);
  join.dns_forest_name = forest_name.ReadText(ndr);
  if (has_sid) join.domain_sid = SidToText(ndr.ReadSid()).value_or("");
  join.dc_name = dc_name.ReadText(ndr);
  join.dc_address = dc_address.ReadText(ndr);
  dc_domain.ReadUnits(ndr);
  dc_forest.ReadUnits(ndr);
  join.dc_site_name = dc_site.ReadText(ndr);
  join.client_site_name = client_site.ReadText(ndr);
}

uint32_t ReadJoinProviderPart(TNDRUnpackContext ndr) {
  ReadTopPointer(ndr);
  const uint32_t rid = ndr.ReadDword();
  TStringPointer(ndr).ReadUnits(ndr);
  return rid;
}

std::vector<TGroupPolicy> ReadPolicyPart(TNDRUnpackContext ndr) {
  ReadTopPointer(ndr);
  const TCounted lists(ndr), extension(ndr);
  std::vector<TGroupPolicy> policies;
  for (const auto& list : lists.ReadArray<TPolicyElementList>(ndr)) {
    TGroupPolicy& policy = policies.emplace_back(TGroupPolicy{list.source.ReadText(ndr)});
    for (const auto& element : list.elements.ReadArray<TPolicyElement>(ndr)) {
      policy.values.push_back({element.key.ReadText(ndr), element.name.ReadText(ndr), element.type,
                               std::string(element.data.ReadBytes(ndr, kPolicyMismatch))});
    }
  }
  return policies;
}

void ReadPartCollection(TNDRUnpackContext ndr, TDJoin& join) {
  ReadTopPointer(ndr);
  const TCounted parts(ndr), extension(ndr);
  for (const auto& part : parts.ReadArray<TPackagePart>(ndr)) {
    const std::string_view data = part.data.ReadBytes(ndr);
    part.extension.ReadBytes(ndr);
    if (!part.data.present) continue;
    if (part.type == kJoinProviderPart) {
      join.rid = ReadJoinProviderPart(ndr.Nested(data));
    } else if (part.type == kPolicyPart) {
      join.policies = ReadPolicyPart(ndr.Nested(data));
    } else if (part.type == kWin7BlobPart) {
      TDJoin only_checked;
      ReadWin7Blob(ndr.Nested(data), only_checked);
    }
  }
}

void ReadPackage(TNDRUnpackContext ndr, TDJoin& join) {
  ReadTopPointer(ndr);
  ndr.ReadGuid();  // the encryption type
  const TCounted encryption_context(ndr), collection(ndr);
  ndr.ReadDword();  // the collection's size once decrypted
  const TCounted extension(ndr);
  encryption_context.ReadBytes(ndr);
  if (collection.present) ReadPartCollection(ndr.Nested(collection.ReadBytes(ndr)), join);
  extension.ReadBytes(ndr);
}

}  // namespace

TDJoin TDJoin::LoadFromFile(const std::string& path) {
  const TSecret file(FileToString(path));
  const std::string_view bytes = file.Reveal();
  if (bytes.size() < 4) throw ENdrError("Invalid offline domain join data: the file is too short");
  return LoadFromBase64(TSecret(Utf16BytesToUtf8(bytes.substr(2, bytes.size() / 2 * 2 - 4))).Reveal());
}

TDJoin TDJoin::LoadFromBase64(std::string_view text) {
  const bool strict = text.size() % 4 == 0 && std::ranges::none_of(text, IsBlankOrControl);
  const TSecret bytes(strict ? FromBase64(text).value_or("") : std::string());
  if (bytes.Empty()) throw ENdrError("Invalid offline domain join data: not Base64");
  return ParseNdr(bytes.Reveal());
}

TDJoin TDJoin::ParseNdr(std::string_view bytes) {
  TNDRUnpackContext ndr(bytes);
  ndr.ReadCustomHeader();
  ReadTopPointer(ndr);
  ndr.ReadDword();  // the version
  TDJoin join;
  for (const auto& blob : TCounted(ndr).ReadArray<TBlob>(ndr)) {
    if (!blob.data.present) continue;
    const std::string_view data = blob.data.ReadBytes(ndr);
    if (blob.format == kWin7BlobFormat) ReadWin7Blob(ndr.Nested(data), join);
    if (blob.format == kPackageFormat) ReadPackage(ndr.Nested(data), join);
  }
  return join;
}

}  // namespace zorv
