#pragma once

#include <cstdio>
#include <string_view>

#include "base/json.h"
#include "base/owners.h"

namespace zorv {

// Runs a server of tests/support/ for as long as it lives: TLinuxServer kdc("kerberos", "kdc").
class TLinuxServer {
 public:
  TLinuxServer(std::string_view module, std::string_view function);

  // An attribute of the server's Python object.
  const TJson& operator[](std::string_view name) const { return attributes_[name]; }

 private:
  TOwned<FILE, pclose> output_;
  TJson attributes_;
};

}  // namespace zorv
