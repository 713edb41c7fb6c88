// What the files of pyldap's types need of each other.
#pragma once

#include "directory/ldap/check_member.h"
#include "module/pyldap/members.h"

namespace zorv::pyldap {

using TPyLdapAttribute = TShared<TLdapAttribute>;
using TPyLdapClientSettings = TShared<TLdapClientSettings>;
using TPyLdapClient = TShared<TLdapCheckMember>;

struct TPyLdapResult {
  std::shared_ptr<TLdapResult> record = std::make_shared<TLdapResult>();
};

struct TPyNetTlsContext {
  std::shared_ptr<TNetTlsContext> record = std::make_shared<TNetTlsContext>();
};

inline TLdapCheckMember& ClientOf(TPyLdapClient& self) { return TPyLdapClient::Of(self); }

template <size_t Size>
struct TFormatLiteral {
  constexpr TFormatLiteral(const char (&literal)[Size]) { std::copy_n(literal, Size, text); }
  char text[Size];
};

// A method without arguments that gives what `Get` makes of the client.
template <auto Get, TFormatLiteral Format>
PyRef Ask(TPyLdapClient& self, const TArguments& call) {
  call.ParseNothing(Format.text);
  return FieldToPy(std::invoke(Get, ClientOf(self)));
}

// A view; without an entry it reads as empty.
PyRef ResultToPy(std::shared_ptr<TLdapResult> entry);
// With the name normalised.
TLdapResult CopyLdapResult(const TLdapResult& source);

// A wait in milliseconds, which must not be negative.
std::chrono::milliseconds TimeoutOf(int timeout_ms);

void AddResultTypes(TPythonModule& module);
void AddAccountTypes(TPythonModule& module);
void AddTlsContextType(TPythonModule& module);
void AddSettingsType(TPythonModule& module);
void AddClientType(TPythonModule& module);

void AddSearchMembers(TLdapType<TPyLdapClient>& type);
void AddChangeMembers(TLdapType<TPyLdapClient>& type);
void AddAccountMembers(TLdapType<TPyLdapClient>& type);

}  // namespace zorv::pyldap
