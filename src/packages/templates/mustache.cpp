/*
 * Renders a template by parsing it into a tree of nodes and walking that tree, appending to a
 * single output string. Sections push the values they show onto a stack of contexts, and names are
 * looked up there from the top down. Partials are parsed when first reached and kept for the rest
 * of the rendering. A renderer serves one rendering, since taking the text moves it out.
 */
#include "packages/templates/mustache.h"

#include <algorithm>
#include <array>

#include "base/json_text.h"
#include "base/owners.h"

namespace zorv {
namespace {

using namespace mustache;
using TNodes = std::vector<TNode>;

// Decides whether a section is shown. The number 0 and an empty object are true; false, null, an
// empty text and an empty list are not.
bool IsTruthy(const TJson& value) {
  if (const auto* flag = value.If<bool>()) return *flag;
  if (const auto* text = value.If<std::string>()) return !text->empty();
  return value.IsArray() ? !value.Items().empty() : !value.IsNull();
}

// Long plain runs are passed over by the library's search, not byte by byte: a helper can make a large text.
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr std::array<char, 4> kSpecial = {'&', '"', '<', '>'};
  static constexpr std::array<std::string_view, 4> kEntities = {"&amp;", "&quot;", "&lt;", "&gt;"};
  std::array<size_t, 4> next{};  // where each special character is found next
  for (size_t k = 0; k < next.size(); ++k) next[k] = text.find(kSpecial[k]);
  size_t plain = 0;  // the start of what needs no escaping
  for (;;) {
    // The nearest special character comes next, and only its own position is searched anew.
    // "a<b&c" is written as a, &lt;, b, &amp;, c. As npos is the largest size_t, it is the minimum
    // only when none is left.
    const size_t k = static_cast<size_t>(std::min_element(next.begin(), next.end()) - next.begin());
    if (next[k] == std::string_view::npos) break;
    out.append(text, plain, next[k] - plain);
    out += kEntities[k];
    plain = next[k] + 1;
    next[k] = text.find(kSpecial[k], plain);
  }
  out.append(text, plain);
}

std::string Indented(std::string_view text, const std::string& indent) {
  if (text.empty()) return {};
  // The last character is set aside so that no indentation follows a final line break: "a\nb\n"
  // indented by two blanks gives "  a\n  b\n". The check for empty text guards both this length
  // and back().
  const std::string_view body = text.substr(0, text.size() - 1);
  return indent + ReplaceAll(body, "\n", "\n" + indent) + text.back();
}

class TRenderer {
 public:
  // Data and options are only referred to and must outlive the renderer. The data is the bottom
  // context and is never popped.
  TRenderer(const TJson& data, const TMustacheOptions& options) : options_(options), contexts_{&data} {}

  void Render(const TNodes& nodes) {
    const TScopeExit leave([&] { --depth_; });
    // The outermost list of nodes takes one level itself, hence the 1 added. A partial that
    // includes itself is stopped here, as the parser sees only one text at a time.
    if (++depth_ > kMaxDepth + 1) throw EMustacheError("Sections and partials are nested too deeply");
    for (const TNode& node : nodes) Render(node);
  }

  std::string TakeText() { return std::move(out_); }

 private:
  void Render(const TNode& node) {
    if (node.kind == TNode::TKind::Text) {
      out_ += node.text;
      return;
    }
    // Owns what a helper computes. Evaluate may return a reference to it, so it has to live until
    // the node, with all its children, is rendered.
    TJson result;
    switch (node.kind) {
      case TNode::TKind::Text: break;
      case TNode::TKind::Value: Write(Evaluate(node.expression, result), TEscaping::Standard); break;
      case TNode::TKind::RawValue: Write(Evaluate(node.expression, result), TEscaping::Inverted); break;
      case TNode::TKind::Section: RenderSection(Evaluate(node.expression, result), node.children); break;
      case TNode::TKind::InvertedSection:
        if (!IsTruthy(Evaluate(node.expression, result))) Render(node.children);
        break;
      case TNode::TKind::Partial: Render(Partial(node.text, node.indent)); break;
    }
  }

  void Write(const TJson& value, TEscaping escaped_under) {
    // Texts and integers, the most common values, go straight to the output.
    if (const auto* number = value.If<int64_t>()) return AppendJsonInteger(out_, *number);
    std::string converted;
    const auto* text = value.If<std::string>();
    if (!text) text = &(converted = value.AsText());
    // A tag is escaped only under the one mode that its kind names; under None neither kind
    // matches.
    if (options_.escaping == escaped_under) {
      AppendEscaped(out_, *text);
    } else {
      out_ += *text;
    }
  }

  void RenderSection(const TJson& value, const TNodes& nodes) {
    if (!IsTruthy(value)) return;
    // A list shows the children once for each item, any other true value just once with itself as
    // the context.
    for (const TJson& context : value.IsArray() ? std::span(value.Items()) : std::span(&value, 1)) {
      contexts_.push_back(&context);
      Render(nodes);
      contexts_.pop_back();
    }
  }

  // Data is not copied; what a helper computes is kept in `result`.
  const TJson& Evaluate(const TExpression& expression, TJson& result) const {
    if (expression.kind == TExpression::TKind::Literal) return expression.literal;
    if (expression.kind == TExpression::TKind::Call) return result = Call(expression);
    const TJson* found = Lookup(expression.path);
    return found ? *found : result = nullptr;
  }

  TJson Call(const TExpression& call) const {
    TJson result;
    // A single argument is passed bare, so a helper cannot tell one list from several arguments.
    // The local `result` keeps a nested call's value alive until the helper returns.
    if (call.arguments.size() == 1) return call.helper->call(Evaluate(call.arguments.front(), result));
    TJson list;
    for (const TExpression& argument : call.arguments) list.Append(Evaluate(argument, result));
    return call.helper->call(list);
  }

  // The first name alone chooses the context, from the innermost outwards.
  const TJson* Lookup(std::span<const std::string> path) const {
    if (path.empty()) return contexts_.back();
    for (auto context = contexts_.rbegin(); context != contexts_.rend(); ++context) {
      // For "a.b" the innermost context with an "a" decides. If that "a" has no "b" the result is
      // null, even where an outer "a" has one.
      if (const TJson* first = FindPath(**context, path.first(1))) return FindPath(*first, path.subspan(1));
    }
    return nullptr;
  }

  // It is the partial's own lines that are indented, not those of the values that it shows.
  const TNodes& Partial(const std::string& name, const std::string& indent) {
    // The entry starts out without nodes, so an unknown partial shows nothing. Nested partials may
    // add entries while this one is being rendered, which is sound because a std::map keeps
    // references to its elements valid.
    const auto [parsed, is_new] = parsed_partials_.try_emplace({name, indent});
    if (const auto partial = options_.partials.find(name); is_new && partial != options_.partials.end()) {
      parsed->second = Parse(Indented(partial->second, indent), options_.helpers);
    }
    return parsed->second;
  }

  const TMustacheOptions& options_;
  std::vector<const TJson*> contexts_;
  std::map<std::pair<std::string, std::string>, TNodes> parsed_partials_;
  std::string out_;
  int depth_ = 0;
};

}  // namespace

std::string RenderMustache(std::string_view text, const TJson& data, const TMustacheOptions& options) {
  TRenderer renderer(data, options);
  // Errors in the main text come up before anything is rendered, those in a partial only when it
  // is reached.
  renderer.Render(Parse(text, options.helpers));
  return renderer.TakeText();
}

// No names at all lead to the value itself. Anything but an object with names still to follow
// gives null.
const TJson* FindPath(const TJson& value, std::span<const std::string> names) {
  const TJson* found = &value;
  for (auto name = names.begin(); found && name != names.end(); ++name) {
    const auto* members = found->If<TJsonObject>();
    found = members ? members->FindIgnoreCase(*name) : nullptr;
  }
  return found;
}

}  // namespace zorv
