#include "base/format.h"
#include "module/pyldap/types.h"

namespace zorv::pyldap {
namespace {

using TTls = TNetTlsContext;
const TMembers<TTls> kMembers = {
    {"enabled", &TTls::enabled, " set by TCrtSocket.OpenBind() method once TLS is established (output)\n"},
    {"ignore_certificate_errors", &TTls::ignore_certificate_errors,
     " let HTTPS be less paranoid about TLS certificates (output)\n"},
    {"with_peer_info", &TTls::with_peer_info,
     " iif PeerInfo field should be retrieved once connected (input)\n"},
    {"allow_deprecated_tls", &TTls::allow_deprecated_tls,
     " if deprecated TLS 1.0 or TLS 1.1 are allowed (input)\n"},
    {"client_certificate_authentification", &TTls::client_certificate_authentification,
     " enable two-way TLS for the server (input)\n"},
    {"client_verify_one", &TTls::client_verify_one,
     " if two-way TLS client should be verified only once on the server (input)\n"},
    {"certificate_file", &TTls::certificate_file,
     " PEM/PFX file name containing a certificate to be loaded (input)\n", CTextFromPy},
    {"private_key_file", &TTls::private_key_file,
     " PEM file name containing a private key to be loaded (input)\n", CTextFromPy},
    {"private_password", &TTls::private_password, " optional password to load the PrivateKey file (input)\n",
     CTextFromPy},
    {"ca_certificates_file", &TTls::ca_certificates_file,
     " file containing a specific set of CA certificates chain (input)\n", CTextFromPy},
    {"cipher_list", &TTls::cipher_list, " preferred Cipher List (input)\n", CTextFromPy},
    {"host_names_csv", &TTls::host_names_csv, " a CSV list of host names to be validated (input)\n",
     CTextFromPy},
    {"cipher_name", &TTls::cipher_name,
     " the cipher description, as used for the current connection (output)\n"},
    {"peer_issuer", &TTls::peer_issuer, " the connected peer issuer name (output)\n"},
    {"peer_subject", &TTls::peer_subject, " the connected Peer subject name (output)\n"},
    {"peer_info", &TTls::peer_info, " detailed information about the connected Peer (output)\n"},
    {"last_error", &TTls::last_error, " low-level details about the last error at TLS level (output)"},
};

void Init(TPyNetTlsContext& self, const TArguments& call) {
  TTls given;
  call.Parse(
      "|ppppppsssssssssss:TPyNetTlsContext.__init__(self, with_peer_info : bool = False, "
      "allow_deprecated_tls : bool = False, client_certificate_authentification : bool = False, "
      "client_verify_one : bool = False, certificate_file : str = \"\", private_key_file : str = \"\", "
      "private_password : str = \"\", ca_certificates_file : str = \"\", cipher_list : str = \"\", "
      "host_names_csv : str = \"\")",
      {"enabled", "ignore_certificate_errors", "with_peer_info", "allow_deprecated_tls",
       "client_certificate_authentification", "client_verify_one", "certificate_file", "private_key_file",
       "private_password", "ca_certificates_file", "cipher_list", "host_names_csv", "cipher_name",
       "peer_issuer", "peer_subject", "peer_info", "last_error"},
      given.enabled, given.ignore_certificate_errors, given.with_peer_info, given.allow_deprecated_tls,
      given.client_certificate_authentification, given.client_verify_one, given.certificate_file,
      given.private_key_file, given.private_password, given.ca_certificates_file, given.cipher_list,
      given.host_names_csv, given.cipher_name, given.peer_issuer, given.peer_subject, given.peer_info,
      given.last_error);
  *self.record = std::move(given);
}

std::string ValueText(const TMember<TTls>& member, TTls& context) {
  if (std::string_view(member.name) == "private_password")
    return context.private_password.Empty() ? "" : "********";
  const PyRef value = member.get(context);
  if (!PyBool_Check(value.Get())) return StringFromPy(value.Get());
  return BooleanFromPy(value.Get()) ? "-1" : "0";
}

PyRef Repr(TPyNetTlsContext& self) {
  TStrings fields;
  for (const auto& member : kMembers) {
    fields.push_back(
        Format("%: %", ReplaceAll(member.name, "host_names", "host_name"), ValueText(member, *self.record)));
  }
  return ToPy(Format("{%}", StrJoin(fields, ", ")));
}

// Ends with an entry for each member.
std::string Docstring() {
  std::string text =
      "TLS Options and Information for a given TCrtSocket/INetTls connection\n"
      "    input means the modification will have effects on Tls Context behaviour\n"
      "    output means it is the result of the Tls Context behaviour\n\n"
      "        Attributes:";
  TTls sample;
  for (const auto& member : kMembers) {
    const char* kind = PyBool_Check(member.get(sample).Get()) ? "bool" : "str";
    text += Format("\n            % (%):%", member.name, kind, member.docstring);
  }
  return text + "\n    ";
}

}  // namespace

void AddTlsContextType(TPythonModule& module) {
  const std::string docstring = Docstring();
  TLdapType<TPyNetTlsContext> type("PyNetTlsContext", docstring.c_str());
  AddMembers(type, kMembers, [](TPyNetTlsContext& self) -> TTls& { return *self.record; });
  type.Init<Init>().Repr<Repr>().AddTo(module);
}

}  // namespace zorv::pyldap
