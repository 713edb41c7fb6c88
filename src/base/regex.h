#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "base/text.h"

namespace zorv {

// A Perl-like pattern over UTF-8, in which "." also matches a line break. Threads can share one.
// A pattern that does not compile, or a search that backtracks without end, raises EError.
class TRegex {
 public:
  explicit TRegex(std::string_view pattern, bool ignore_case = false);

  // The first match anywhere in the text, then its groups up to the last one that took part.
  std::optional<TStrings> Find(std::string_view text) const;
  bool IsFoundIn(std::string_view text) const { return Find(text).has_value(); }

 private:
  struct TCompiled;
  std::shared_ptr<const TCompiled> compiled_;
};

}  // namespace zorv
