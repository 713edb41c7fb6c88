#pragma once

#include <string>
#include <string_view>

namespace zorv {

// "HTTPServer" gives "http_server", "userName2FA" gives "user_name_2_fa".
std::string SnakeCase(std::string_view text);

// "user_name" gives "userName", or "UserName" with `capitalise_first`.
std::string CamelCase(std::string_view text, bool capitalise_first);

}  // namespace zorv
