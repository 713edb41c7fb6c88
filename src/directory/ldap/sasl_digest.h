// The client's side of RFC 2831, with MD5 or one of two SHA hashes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "crypto/digest.h"
#include "directory/ldap/named_enum.h"

namespace zorv {

ZORV_NAMED_ENUM(TDigestAlgo, daUndefined, daMD5, daMD5_Sess, daSHA256, daSHA256_Sess, daSHA512_256,
                daSHA512_256_Sess, daSHA3_256, daSHA3_256_Sess)

struct TDigestMechanism {
  // Nothing for an algorithm that SASL does not have.
  static std::optional<TDigestMechanism> Of(TDigestAlgo algo);

  std::string_view name;
  THashKind hash;
};

struct TDigestLogin {
  std::string user;
  TSecret password;
  std::string digest_uri;
  std::string client_nonce;
};

struct TDigestAnswer {
  std::string text;
  std::string server_proof;  // the "rspauth" of a server that knows the password
};

TDigestAnswer AnswerDigestChallenge(std::string_view challenge, THashKind hash, const TDigestLogin& login);

// The first value of that name in `a="x",b=y`.
std::optional<std::string> DigestParameter(std::string_view list, std::string_view name);

}  // namespace zorv
