/*
 * Runs the fuzzer's bytes through the parsers for directory data, and in two targets also through
 * the code that uses what was parsed.
 */
#include "directory/djoin/djoin.h"
#include "directory/ldap/filter.h"
#include "directory/ldap/messages.h"
#include "directory/ldap/netlogon.h"
#include "directory/ldap/results.h"
#include "target.h"

namespace zorv {

ZORV_FUZZ(ber) {
  const TLdapResult entry = TLdapResult::Parse(TLdapMessage::Parse(input).content);
  for (const TLdapAttribute& attribute : entry.attributes) {
    attribute.GetAllReadable();
    attribute.GetVariant({});
  }
  entry.CanonicalName();
}

ZORV_FUZZ(filter) { RawLdapTranslateFilter(input); }

ZORV_FUZZ(netlogon) {
  // Parse may give nothing, and then there is no document to make.
  if (const auto info = TCldapDomainInfo::Parse(input)) CldapDomainInfoToDoc(*info);
}

ZORV_FUZZ(ndr) { TDJoin::ParseNdr(input); }

}  // namespace zorv
