#include "directory/ldap/errors.h"

#include "base/format.h"
#include "sysinfo/error_names.h"

namespace zorv {
namespace {

// Active Directory tells why it refused a login as in "AcceptSecurityContext error, data 52e, v3839".
std::string WindowsErrorIn(std::string_view message) {
  constexpr std::string_view kMark = ", data ";
  const size_t mark = FindIgnoreCase(message, kMark);
  if (mark == message.npos) return {};
  message.remove_prefix(mark + kMark.size());
  const auto code =
      ParseInteger<uint32_t>({message.begin(), std::ranges::find_if_not(message, IsHexDigit)}, 16);
  if (!code) return {};
  const std::string_view name = WindowsErrorNames(*code);
  return name.empty() ? Format(" %", *code) : Format(" % %", *code, name);
}

}  // namespace

TLdapError LdapErrorOf(int code) { return TLdapError{EnumeratorOf(TLdapError{code}).value}; }

std::string RawLdapErrorString(int code) {
  std::string text(code == leEsyncRefreshRequired ? "e-syncRefreshRequired"
                                                  : EnumeratorOf(TLdapError{code}).ShortName());
  text.front() = ToLower(text.front());
  return Format("% (#%)", text, code);
}

std::string DescribeLdapFailure(int code, std::string_view message) {
  std::string text = RawLdapErrorString(code);
  if (code == leInvalidCredentials) text += WindowsErrorIn(message);
  return message.empty() ? text : Format("% [%]", text, message);
}

}  // namespace zorv
