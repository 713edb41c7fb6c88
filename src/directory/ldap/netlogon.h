// A domain controller's answer to a CLDAP ping (MS-ADTS, NETLOGON_SAM_LOGON_RESPONSE_EX).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "directory/ldap/named_enum.h"

namespace zorv {

ZORV_NAMED_ENUM(TCldapDomainLogonType, cltUnknown = 0, cltUser = 25, cltAnonymous = 23)
ZORV_NAMED_ENUM(TCldapDomainFlag, cdfPDC = 0x1, cdfObsolete = 0x2, cdfGC = 0x4, cdfLDAP = 0x8, cdfDS = 0x10,
                cdfKDC = 0x20, cdfTimeServer = 0x40, cdfClosest = 0x80, cdfWritable = 0x100,
                cdfGoodTimeServer = 0x200, cdfNonDomainNC = 0x400)
using TCldapDomainFlags = TFlags<TCldapDomainFlag>;

struct TCldapDomainInfo {
  // From the value of the attribute "netlogon". Nothing when it is malformed.
  static std::optional<TCldapDomainInfo> Parse(std::string_view value);

  uint32_t raw_opcode = 0;
  uint32_t raw_flags = 0;
  uint32_t nt_version = 0;
  TCldapDomainLogonType logon_type = cltUnknown;
  TCldapDomainFlags flags;
  std::string guid;  // as text, in braces
  std::string forest;
  std::string domain;
  std::string host_name;
  std::string netbios_domain;
  std::string netbios_hostname;
  std::string unk;
  std::string user;
  std::string ip;  // where the ping went
  std::string server_site;
  std::string client_site;
};

TJson CldapDomainInfoToDoc(const TCldapDomainInfo& info);

}  // namespace zorv
