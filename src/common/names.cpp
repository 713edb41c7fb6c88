#include "common/names.h"

#include "base/text.h"
#include "base/unicode.h"
#include "platform/paths.h"

namespace zorv {
namespace {

struct TPlainLetters {
  char32_t first;
  char32_t last;
  std::string_view plain;
};

// clang-format off
constexpr TPlainLetters kPlainLetters[] = {
    {0xC0, 0xC5, "A"},  {0xC6, 0xC6, "AE"}, {0xC7, 0xC7, "C"},  {0xC8, 0xCB, "E"}, {0xCC, 0xCF, "I"},
    {0xD0, 0xD0, "D"},  {0xD1, 0xD1, "N"},  {0xD2, 0xD6, "O"},  {0xD8, 0xD8, "O"}, {0xD9, 0xDC, "U"},
    {0xDD, 0xDD, "Y"},  {0xDE, 0xDE, "P"},  {0xDF, 0xDF, "ss"}, {0xE0, 0xE5, "a"}, {0xE6, 0xE6, "ae"},
    {0xE7, 0xE7, "c"},  {0xE8, 0xEB, "e"},  {0xEC, 0xEF, "i"},  {0xF0, 0xF0, "d"}, {0xF1, 0xF1, "n"},
    {0xF2, 0xF6, "o"},  {0xF8, 0xF8, "o"},  {0xF9, 0xFC, "u"},  {0xFD, 0xFD, "y"}, {0xFE, 0xFE, "p"},
    {0xFF, 0xFF, "y"},  {0x152, 0x152, "OE"}, {0x153, 0x153, "oe"}, {0x160, 0x160, "S"}, {0x161, 0x161, "s"},
    {0x178, 0x178, "Y"}, {0x17D, 0x17D, "Z"}, {0x17E, 0x17E, "z"}};
// clang-format on

std::string_view PlainLetters(char32_t character) {
  for (const auto& [first, last, plain] : kPlainLetters) {
    if (character >= first && character <= last) return plain;
  }
  return {};
}

bool IsOneOf(char c, std::string_view characters) { return characters.find(c) != characters.npos; }

}  // namespace

std::string RemoveAccents(std::string_view text, bool expand_ligatures) {
  std::string result;
  while (!text.empty()) {
    const std::string_view original = FirstCodePoints(text, 1);
    const std::string_view plain = PlainLetters(TakeCodePoint(text));
    result += plain.size() == 1 || (plain.size() == 2 && expand_ligatures) ? plain : original;
  }
  return result;
}

std::string MakeValidPackageName(std::string_view text) {
  std::string name;
  for (const char c : RemoveAccents(text)) {
    if (c == ' ') {
      name += '~';
    } else if (IsOneOf(c, "#*,/:?\\|")) {
      name += '_';
    } else if (IsLetterOrDigit(c) || IsOneOf(c, "-.=@_~")) {
      name += c;
    }
  }
  return name;
}

std::string MakeSafeFileName(std::string_view text) {
  std::string name = ReplaceAll(text, "..", "_");
  std::erase_if(name,
                [](char c) { return (IsBlankOrControl(c) && c != ' ') || IsOneOf(c, "/\\|:<>*?;`\"\x7F"); });
  // Dropping characters can bring two dots together again.
  return ReplaceAll(Trim(name), "..", "_");
}

std::string HashFromFileName(std::string_view path) {
  const std::string_view stem = WithoutExtension(FileName(path));
  const size_t mark = stem.rfind('_');
  const std::string_view hash = mark == stem.npos ? std::string_view() : stem.substr(mark + 1);
  const bool is_digest = (hash.size() == 32 || hash.size() == 40 || hash.size() == 64) && IsHexDigits(hash);
  return is_digest ? std::string(hash) : std::string();
}

}  // namespace zorv
