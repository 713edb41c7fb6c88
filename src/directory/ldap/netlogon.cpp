/*
 * Decodes the binary answer to a CLDAP ping and renders it as JSON. Parse reads the fields in wire
 * order with one reader, from which ReadName also resolves compressed names; an EError on the way
 * yields nothing. Parse does not set ip, which is left for the caller to fill.
 */
#include "directory/ldap/netlogon.h"

#include "directory/identifiers.h"

namespace zorv {
namespace {

// A name of RFC 1035. Each pointer must lead further back than the one before, so none can loop.
std::string ReadName(TByteReader& reader) {
  constexpr uint8_t kPointer = 0xC0;
  TStrings labels;
  TByteReader elsewhere = reader;
  TByteReader* at = &reader;
  // Pointers must aim below this, at first the start of the name itself, and each jump lowers it.
  size_t limit = reader.Position();
  while (const uint8_t size = at->ReadByte()) {
    if (size < 0x40) {
      labels.emplace_back(at->Read(size));
      continue;
    }
    // The low six bits of the first byte are the high part of the offset: 0xC1 0x05 gives 0x105.
    const size_t target = (size - size_t{kPointer}) << 8 | at->ReadByte();
    if (size < kPointer || target >= limit) throw EConvertError("Invalid compressed name");
    limit = target;
    // Reading goes on in the copy, so the caller's reader stays right behind the first pointer,
    // where the next field starts.
    at = &elsewhere.Seek(target);
  }
  return StrJoin(labels, ".");
}

}  // namespace

std::optional<TCldapDomainInfo> TCldapDomainInfo::Parse(std::string_view value) try {
  TByteReader reader(value);
  TCldapDomainInfo info;
  info.raw_opcode = reader.ReadLittleEndian<uint32_t>();
  // 0x17 is cltAnonymous; a number without a name becomes cltUnknown and survives in raw_opcode.
  info.logon_type =
      TCldapDomainLogonType{EnumeratorOf(TCldapDomainLogonType{info.raw_opcode & 0xFFFF}).value};
  info.raw_flags = reader.ReadLittleEndian<uint32_t>();
  // cdfObsolete has a name and would pass FromInteger, so it is masked out first: 0x3 leaves
  // cdfPDC.
  info.flags = TCldapDomainFlags::FromInteger(info.raw_flags & ~cdfObsolete);
  info.guid = '{' + GuidToText(reader.Read(kGuidSize)) + '}';
  for (std::string* name : {&info.forest, &info.domain, &info.host_name, &info.netbios_domain,
                            &info.netbios_hostname, &info.unk}) {
    *name = ReadName(reader);
  }
  if (info.logon_type == cltUser) info.user = ReadName(reader);
  info.server_site = ReadName(reader);
  info.client_site = ReadName(reader);
  info.nt_version = reader.ReadLittleEndian<uint32_t>();
  if (reader.AtEnd()) return std::nullopt;
  return info;
} catch (const EError&) {
  return std::nullopt;
}

TJson CldapDomainInfoToDoc(const TCldapDomainInfo& info) {
  return TJsonObject{{"nt_version", info.nt_version},
                     {"logon_type", ToLower(EnumeratorOf(info.logon_type).ShortName())},
                     {"flags", StrJoin(info.flags.ShortNames(), ",")},
                     {"guid", info.guid},
                     {"forest", info.forest},
                     {"domain", info.domain},
                     {"host_name", info.host_name},
                     {"netbios_domain", info.netbios_domain},
                     {"netbios_hostname", info.netbios_hostname},
                     {"unk", info.unk},
                     {"user", info.user},
                     {"ip", info.ip},
                     {"server_site", info.server_site},
                     {"client_site", info.client_site}};
}

}  // namespace zorv
