// The agent's services hand over a token encrypted under a secret that the client has drawn.
#pragma once

#include <string>
#include <string_view>

#include "base/secret.h"

namespace zorv {

// Raises unless the bytes decrypt to a printable text.
TSecret DecryptServiceToken(std::string_view encrypted, const TSecret& secret);

// Decrypts the file and deletes it. The path comes from whoever listens on the service's port, so anything
// but a regular file that proves to be our token raises and stays.
TSecret TakeServiceTokenFile(const std::string& path, const TSecret& secret);

}  // namespace zorv
