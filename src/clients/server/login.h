// What goes into a login at the management server, and what comes out of it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/secret.h"
#include "crypto/json_signer.h"

namespace zorv {

enum TZorvLoginMethod : uint8_t {
  zlmAuto,  // chosen from the user's name and from whether there is a password
  zlmPassword,
  zlmSessionKerberos,
  zlmKerberos,
  zlmOAuth2,
  zlmToken,  // the password is the token
  zlmX509,
};

inline constexpr std::array<const char*, zlmX509 + 1> kLoginMethodNames = {
    "zlmAuto", "zlmPassword", "zlmSessionKerberos", "zlmKerberos", "zlmOAuth2", "zlmToken", "zlmX509"};

struct TLoginOptions {
  TZorvLoginMethod method = zlmAuto;
  TSecret password;  // may end in "{123456}", a one-time code, when none is given below
  TSecret otp_code;
  bool get_token = false;
  std::string client_certificate_path;  // its key has the same name with ".pem"
  std::function<TZorvSigner()> signer_provider;
};

struct TLoginResult {
  explicit operator bool() const { return success; }

  bool success = false;
  std::string error;  // empty also when another login was running
  TJson answer;
  TJson cookies;  // the session's, with this login's own where another has replaced them since
};

// What the last successful login has told a connection.
struct TLoginState {
  TZorvLoginMethod method = zlmAuto;
  std::string auth_method;
  bool otp_validated = false;
  TStrings roles;
  std::string edition;
};

// The "user@domain" under which this session can log in without a password.
std::string SessionLogin();

}  // namespace zorv
