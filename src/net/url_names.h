// The names under which what belongs to a URL is stored.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// "host-path", or "host-port-path" for an unusual port. Raises for a URL that does not parse.
std::string UrlToCacheDirName(std::string_view url);

// "host_path"; a URL that does not parse is its own key.
std::string ServerUrlToKey(std::string_view url);

// Empty when the URL does not parse.
std::string GetUrlHost(std::string_view url);

}  // namespace zorv
