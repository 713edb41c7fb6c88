// The certificate that carries a text inside an executable's signature. Nothing ever validates it.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

inline constexpr std::string_view kDummyCertificateName = "Dummy Cert";

// DER, 402 bytes longer than the text, which has 60,000 bytes at most.
std::string CreateDummyCertificate(std::string_view text);

// The text of the dummy certificate somewhere in the data; empty when there is none.
std::string FindDummyCertificateText(std::string_view data);

}  // namespace zorv
