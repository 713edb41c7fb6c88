#include "net/query.h"

#include "base/encoding.h"

namespace zorv {

TQuery::TQuery(std::initializer_list<TJsonMember> pairs) {
  for (const auto& [name, value] : pairs) {
    if (name.empty() || UrlEncode(name) != name) continue;
    text_.append(text_.empty() ? "" : "&").append(name).append("=").append(UrlEncode(value.AsText()));
  }
}

std::string TQuery::operator[](std::string_view name) const {
  for (const std::string_view pair : Split(text_, "&")) {
    if (const auto [key, value] = SplitOnce(pair, "="); key == name) return UrlDecode(value, true);
  }
  return {};
}

std::string TQuery::AppendedTo(std::string_view address) const {
  std::string result(address);
  if (text_.empty()) return result;
  if (!address.ends_with('?') && !address.ends_with('&')) result += Contains(address, "?") ? '&' : '?';
  return result + text_;
}

}  // namespace zorv
