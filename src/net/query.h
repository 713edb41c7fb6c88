#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zorv {

// The query of a URL, or the body of a form.
class TQuery {
 public:
  TQuery() = default;
  // A text that is encoded already, without the "?".
  explicit TQuery(std::string_view encoded) : text_(encoded) {}
  // TQuery{{"name", "a b"}, {"size", 3}}. A name that is empty or would need encoding is skipped.
  TQuery(std::initializer_list<TJsonMember> pairs);

  const std::string& Text() const { return text_; }
  // The first value of that name, decoded; empty when there is none.
  std::string operator[](std::string_view name) const;
  // After "?", or after "&" when the address has a query already.
  std::string AppendedTo(std::string_view address) const;

 private:
  std::string text_;
};

}  // namespace zorv
