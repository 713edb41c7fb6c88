/*
 * Splits the bytes of one LDAPMessage into id, operation tag, content and controls, and tells from
 * the tag whether a result comes first.
 */
#include "directory/ldap/messages.h"

#include <algorithm>

namespace zorv {

TLdapMessage TLdapMessage::Parse(std::string_view bytes) {
  TBerReader outer(bytes);
  if (!outer.NextIs(kBerSequence)) throw EMalformedBer("missing ASN.1 SEQ");
  TBerReader fields = outer.Enter();
  TLdapMessage message;
  // A sequence that does not start with an integer gives the defaults, id -1 and operation 0, and
  // no exception.
  if (!fields.NextIs(kBerInteger)) return message;
  message.id = fields.ReadInteger();
  message.operation = fields.PeekTag();
  message.content = TBerReader(fields.ReadAny());
  message.controls = TBerReader(fields.ReadOptional(BerConstructed(0)).value_or(""));
  return message;
}

bool TLdapMessage::HasResult() const {
  constexpr uint8_t kWithResult[] = {kBindResponse,   kSearchResultDone, kModifyResponse,  kAddResponse,
                                     kDeleteResponse, kModifyDNResponse, kCompareResponse, kExtendedResponse};
  return std::ranges::count(kWithResult, operation) > 0;
}

}  // namespace zorv
