/*
 * Turns template text into a tree of nodes in one forward pass. Block takes tag after tag from
 * NextTag, which also adds the plain text in between, and calls itself for the inside of a
 * section. Expression and Argument turn a tag's content into a path, a literal or a helper call.
 * Position and delimiters are shared by all levels, so delimiters changed within a section stay
 * changed after it. Malformed input raises EMustacheError.
 */
#include "packages/templates/mustache_syntax.h"

#include <optional>

#include "base/format.h"
#include "base/json_text.h"

namespace zorv::mustache {
namespace {

constexpr std::string_view kBlanks = " \t";

// Gives the depth for the next level, or raises before the recursion can go beyond kMaxDepth.
int Deeper(int depth) {
  if (depth >= kMaxDepth) throw EMustacheError("The template is nested too deeply");
  return depth + 1;
}

// Cuts at the commas that are neither in quotes nor in brackets.
std::vector<std::string_view> SplitArguments(std::string_view text) {
  std::vector<std::string_view> arguments;
  size_t start = 0;
  int brackets = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view c = text.substr(i, 1);
    if (c == "\"") {
      quoted = !quoted;
    } else if (quoted) {
      // A backslash in quotes takes the next character with it, so \" does not end the text.
      if (c == "\\") ++i;
    } else if (c == "," && brackets == 0) {
      arguments.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    } else {
      // Brackets are counted, not matched by kind. 1, [2, 3], "a,b" is cut into three arguments.
      brackets += Contains("([{", c) - Contains(")]}", c);
    }
  }
  // The last piece is added even when empty, so there is at least one argument.
  arguments.push_back(Trim(text.substr(start)));
  return arguments;
}

// The views point into the template text. Nodes copy what they keep, so the text is needed only
// during parsing.
struct TTag {
  char sigil = 0;  // none for a plain value
  std::string_view content;
  std::string_view indent;  // of a tag that has its line to itself
};

class TParser {
 public:
  TParser(std::string_view text, std::span<const TMustacheHelper> helpers) : text_(text), helpers_(helpers) {}

  // Reads up to the end of the text, or of the section that `opening` has opened.
  std::vector<TNode> Block(const TTag* opening, int depth) {
    std::vector<TNode> nodes;
    while (const std::optional<TTag> tag = NextTag(nodes)) {
      switch (tag->sigil) {
        case '!': break;
        case '=': SetDelimiters(tag->content); break;
        // Ends this level and returns to the Block that opened the section. At the top level
        // `opening` is null and the check raises an error.
        case '/': CheckClosing(opening, *tag); return nodes;
        case '>':
          nodes.push_back({TNode::TKind::Partial, std::string(tag->content), std::string(tag->indent)});
          break;
        case '#':
        case '^':
          // The members are initialized in order, so the expression is read before the nested
          // Block moves on. `tag` lives through that call, which compares the closing tag with it.
          nodes.push_back({.kind = tag->sigil == '#' ? TNode::TKind::Section : TNode::TKind::InvertedSection,
                           .expression = Expression(tag->content, depth),
                           .children = Block(&*tag, Deeper(depth))});
          break;
        default:
          nodes.push_back({.kind = tag->sigil ? TNode::TKind::RawValue : TNode::TKind::Value,
                           .expression = Expression(tag->content, depth)});
      }
    }
    // Reached only at the end of the text, where an open section has missed its closing tag.
    if (opening) throw EMustacheError(Format("Section \"%\" is not closed", opening->content));
    return nodes;
  }

 private:
  // Adds the text before the tag to the nodes. Nothing at the end of the template.
  std::optional<TTag> NextTag(std::vector<TNode>& nodes) {
    const size_t text_start = position_;
    size_t text_end = std::min(text_.find(open_, position_), text_.size());
    std::optional<TTag> tag;
    if (text_end < text_.size()) {
      tag = ReadTag(text_end);
      const bool is_value = tag->sigil == 0 || tag->sigil == '&' || tag->sigil == '{';
      // Tags that show a value leave their line as it is. For others alone on a line, the
      // indentation is cut from the text before them and the line break is skipped, so "
      // {{#a}}\n" adds nothing to the output.
      if (!is_value) tag->indent = TakeOwnLine(text_end);
      text_end -= tag->indent.size();
    }
    if (text_end > text_start)
      nodes.push_back({.text = std::string(text_.substr(text_start, text_end - text_start))});
    return tag;
  }

  TTag ReadTag(size_t start) {
    TTag tag;
    size_t content = start + open_.size();
    if (content < text_.size() && Contains("!=/>#^&{", text_.substr(content, 1)))
      tag.sigil = text_[content++];
    // Two kinds have a longer end: with the standard delimiters {{{x}}} is read up to "}}}" and
    // {{=[ ]=}} up to "=}}".
    const std::string close = (tag.sigil == '{' ? "}" : tag.sigil == '=' ? "=" : "") + std::string(close_);
    const size_t end = text_.find(close, content);
    if (end == text_.npos) throw EMustacheError(Format("The tag at offset % is not closed", start));
    tag.content = Trim(text_.substr(content, end - content));
    // TakeOwnLine goes on from here, so the tag has to be read before its line is examined.
    position_ = end + close.size();
    return tag;
  }

  // When only blanks share the line with the tag just read, skips the line's end and gives its indentation.
  std::string_view TakeOwnLine(size_t tag_start) {
    // When only blanks precede the tag, npos plus 1 wraps to 0, the start of the text.
    const size_t line_start = text_.substr(0, tag_start).find_last_not_of(kBlanks) + 1;
    if (line_start > 0 && text_[line_start - 1] != '\n') return {};
    const size_t end = std::min(text_.find_first_not_of(kBlanks, position_), text_.size());
    const std::string_view rest = text_.substr(end);
    const size_t line_break = rest.starts_with("\r\n") ? 2 : rest.starts_with('\n') ? 1 : 0;
    // The end of the text serves as a line's end too.
    if (line_break == 0 && !rest.empty()) return {};
    position_ = end + line_break;
    return text_.substr(line_start, tag_start - line_start);
  }

  void SetDelimiters(std::string_view content) {
    // The content "[ ]" gives "[" and "]". Without a blank there is no closing delimiter, which is
    // an error.
    const size_t gap = std::min(content.find_first_of(kBlanks), content.size());
    open_ = content.substr(0, gap);
    close_ = Trim(content.substr(gap));
    if (close_.empty()) throw EMustacheError(Format("Invalid delimiters \"%\"", content));
  }

  // A section that opens on a call may be closed by the helper's name alone.
  void CheckClosing(const TTag* opening, const TTag& closing) const {
    // {{#GET data, "x", 0}} is closed by the same content or, through the check below, by
    // {{/GET}}.
    if (opening && opening->content == closing.content) return;
    if (const TMustacheHelper* helper = opening ? HelperOf(opening->content) : nullptr) {
      if (SameText(helper->name, closing.content)) return;
    }
    throw EMustacheError(Format("Section \"%\" is closed, but not open", closing.content));
  }

  const TMustacheHelper* HelperOf(std::string_view content) const {
    const auto [name, arguments] = SplitOnce(content, " ");
    for (const TMustacheHelper& helper : helpers_) {
      // A helper's name without arguments is no call: "count" is a path and "count items" a call.
      // So data members may bear the names of helpers.
      if (!arguments.empty() && SameText(helper.name, name)) return &helper;
    }
    return nullptr;
  }

  TExpression Expression(std::string_view content, int depth) const {
    TExpression expression{.helper = HelperOf(content)};
    if (expression.helper) {
      expression.kind = TExpression::TKind::Call;
      for (const std::string_view argument : SplitArguments(SplitOnce(content, " ").second)) {
        expression.arguments.push_back(Argument(argument, Deeper(depth)));
      }
    } else if (content != ".") {
      for (const std::string_view name : Split(content, ".")) expression.path.emplace_back(name);
      // An empty path means ".", so empty content gets one empty name to keep the two apart.
      if (expression.path.empty()) expression.path.emplace_back();
    }
    return expression;
  }

  TExpression Argument(std::string_view text, int depth) const {
    if (text.starts_with('(') && text.ends_with(')'))
      return Argument(Trim(text.substr(1, text.size() - 2)), Deeper(depth));
    // Literals are tried before names, so 5, true and [1, 2] are never looked up in the data.
    // Brackets have come off by now, which leaves (COUNT items) to be read as a call.
    if (std::optional<TJson> literal = TryParseJson(text)) {
      return {.kind = TExpression::TKind::Literal, .literal = std::move(*literal)};
    }
    return Expression(text, depth);
  }

  std::string_view text_;
  std::span<const TMustacheHelper> helpers_;
  size_t position_ = 0;
  std::string_view open_ = "{{";
  std::string_view close_ = "}}";
};

}  // namespace

std::vector<TNode> Parse(std::string_view text, std::span<const TMustacheHelper> helpers) {
  // Each text gets a parser of its own and so begins with the standard delimiters, whatever the
  // template that includes it has set. Calls in the result point into `helpers`, which must
  // outlive the nodes.
  return TParser(text, helpers).Block(nullptr, 0);
}

}  // namespace zorv::mustache
