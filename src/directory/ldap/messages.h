// The messages of RFC 4511, as far as they can be read without a connection.
#pragma once

#include <cstdint>
#include <string_view>

#include "directory/ldap/ber.h"

namespace zorv {

enum TLdapOperation : uint8_t {
  kUnbindRequest = 0x42,
  kDeleteRequest = 0x4A,
  kBindRequest = 0x60,
  kBindResponse = 0x61,
  kSearchRequest = 0x63,
  kSearchResultEntry = 0x64,
  kSearchResultDone = 0x65,
  kModifyRequest = 0x66,
  kModifyResponse = 0x67,
  kAddRequest = 0x68,
  kAddResponse = 0x69,
  kDeleteResponse = 0x6B,
  kModifyDNRequest = 0x6C,
  kModifyDNResponse = 0x6D,
  kCompareRequest = 0x6E,
  kCompareResponse = 0x6F,
  kSearchResultReference = 0x73,
  kExtendedRequest = 0x77,
  kExtendedResponse = 0x78,
};

// Views into one LDAPMessage.
struct TLdapMessage {
  // Raises EMalformedBer.
  static TLdapMessage Parse(std::string_view bytes);

  // Whether the operation starts with an LDAPResult.
  bool HasResult() const;

  int32_t id = -1;
  uint8_t operation = 0;
  TBerReader content;
  TBerReader controls;
};

}  // namespace zorv
