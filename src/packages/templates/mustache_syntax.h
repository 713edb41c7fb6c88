// The parsed form of a template. docs/templates.md has the syntax.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "base/json.h"

namespace zorv {

class EMustacheError : public EError {
 public:
  using EError::EError;
};

// Several arguments reach a helper as one list.
struct TMustacheHelper {
  std::string_view name;
  TJson (*call)(const TJson& argument);
};

namespace mustache {

// Bounds the nesting of sections, partials and calls, which are all handled recursively.
inline constexpr int kMaxDepth = 200;

struct TExpression {
  enum class TKind { Path, Literal, Call };

  TKind kind = TKind::Path;
  TStrings path;  // empty for "."
  TJson literal;
  const TMustacheHelper* helper = nullptr;
  std::vector<TExpression> arguments;
};

struct TNode {
  enum class TKind { Text, Value, RawValue, Section, InvertedSection, Partial };

  TKind kind = TKind::Text;
  std::string text;  // or the partial's name
  std::string indent;
  TExpression expression;
  std::vector<TNode> children;
};

std::vector<TNode> Parse(std::string_view text, std::span<const TMustacheHelper> helpers);

}  // namespace mustache
}  // namespace zorv
