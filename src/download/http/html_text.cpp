#include "download/http/html_text.h"

#include "base/text.h"

namespace zorv {
namespace {

constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
    {"auml", "ä"},  {"Auml", "Ä"}, {"uuml", "ü"}, {"Uuml", "Ü"}, {"ouml", "ö"}, {"Ouml", "Ö"},
    {"szlig", "ß"}, {"nbsp", " "}, {"lt", "<"},   {"gt", ">"},   {"amp", "&"}};

// The length of the tag that opens the text. A ">" in a quoted value does not end it.
size_t TagLength(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '>') return i + 1;
    if (i > 0 && text[i - 1] == '=' && (text[i] == '"' || text[i] == '\'')) {
      i = std::min(text.find(text[i], i + 1), text.size());
    }
  }
  return text.size();
}

class THtmlTextExtractor {
 public:
  std::string Extract(std::string_view html) {
    while (!html.empty()) {
      const bool is_tag = html.starts_with('<');
      const std::string_view piece = html.substr(0, is_tag ? TagLength(html) : html.find('<'));
      html.remove_prefix(piece.size());
      if (!is_tag) {
        OnText(piece);
        continue;
      }
      const std::string tag = ToUpper(piece);
      OnTag(tag);
      // A "<" in a script opens no tag.
      if (tag.starts_with("<SCRIPT"))
        html.remove_prefix(std::min(FindIgnoreCase(html, "</script"), html.size()));
    }
    return std::move(output_);
  }

 private:
  void OnTag(std::string_view tag) {
    if (tag.starts_with("<HTML") || TextInList(tag, {"</SCRIPT>", "</BUTTON>"})) skipping_ = false;
    if (tag.starts_with("<SCRIPT") || tag.starts_with("<BUTTON") || tag == "</HTML>") skipping_ = true;
    if (!skipping_ && TextInList(tag, {"<BR>", "<BR />", "<BR/>", "</P>", "</DIV>", "</TR>"}))
      output_ += "\r\n";
  }

  void OnText(std::string_view text) {
    if (text.starts_with('\n')) text.remove_prefix(std::min(text.find_first_not_of("\t\n "), text.size()));
    if (!skipping_) output_ += DecodeHtmlEntities(text);
  }

  std::string output_;
  bool skipping_ = false;
};

}  // namespace

std::string HtmlToText(std::string_view html) {
  return Contains(html, "<") ? THtmlTextExtractor().Extract(html) : std::string(html);
}

std::string DecodeHtmlEntities(std::string_view text) {
  std::string decoded;
  while (!text.empty()) {
    const auto [plain, entity] = SplitOnce(text, "&");
    const auto [name, rest] = SplitOnce(entity, ";");
    decoded += plain;
    for (const auto& [known, replacement] : kEntities) {
      if (name == known) decoded += replacement;
    }
    text = rest;
  }
  return decoded;
}

}  // namespace zorv
