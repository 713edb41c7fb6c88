#include "directory/djoin/djoin.h"
#include "module/functions.h"

namespace zorv::py {
namespace {

// A random password may hold lone surrogates, and must keep them.
PyRef PasswordToPy(const std::string& units) {
  int little_endian = -1;
  return PyRef::Own(PyUnicode_DecodeUTF16(units.data(), std::ssize(units), "surrogatepass", &little_endian));
}

}  // namespace

PyRef GetDjoinInfos(const TArguments& call) {
  std::string filename;
  TSecret base64;
  call.Parse("|ss:get_djoin_infos(filename: str, base64: str = None)->dict", {"filename", "base64"}, filename,
             base64);
  if (filename.empty() == base64.Empty())
    throw EError("You must submit either filename or base64 parameter.");
  const TDJoin join =
      base64.Empty() ? TDJoin::LoadFromFile(filename) : TDJoin::LoadFromBase64(base64.Reveal());
  return MakeDict(
      {{"machine", MakeDict({{"domain", join.domain},
                             {"name", join.machine_name},
                             {"password", PasswordToPy(join.machine_password.Reveal())},
                             {"rid", static_cast<int32_t>(join.rid)},
                             {"client_site_name", join.client_site_name}})},
       {"domain", MakeDict({{"netbios_name", join.netbios_domain_name},
                            {"dns_name", join.dns_domain_name},
                            {"forest_name", join.dns_forest_name},
                            {"GUID", join.domain_guid},
                            {"SID", join.domain_sid}})},
       {"domain_controller", MakeDict({{"name", join.dc_name},
                                       {"address", join.dc_address},
                                       {"address_type", static_cast<int32_t>(join.dc_address_type)},
                                       {"flags", static_cast<int32_t>(join.dc_flags)},
                                       {"site_name", join.dc_site_name}})}});
}

}  // namespace zorv::py
