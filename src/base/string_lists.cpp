#include "base/string_lists.h"

#include <algorithm>
#include <new>

#include "base/regex.h"
#include "base/unicode.h"

namespace zorv {
namespace {

// As many fill characters as the text lacks of the width, made at once: a width can be large.
std::string Padding(std::string_view text, size_t width, std::string_view fill) {
  const size_t count = width - std::min(width, CountCodePoints(text));
  // Refused before the product is made, which on 32 bits can wrap round and make the padding short.
  if (count > std::string().max_size() / std::max<size_t>(fill.size(), 1)) throw std::bad_alloc();
  if (fill.size() == 1) return std::string(count, fill.front());
  const size_t size = count * fill.size();
  std::string padding;
  padding.reserve(size);
  if (count > 0) padding = fill;
  while (padding.size() < size) padding.append(padding, 0, std::min(padding.size(), size - padding.size()));
  return padding;
}

}  // namespace

bool StrArrayAppend(TStrings& list, std::string_view text, bool unique,
                    std::span<const std::string> exclusions) {
  if ((unique && TextInList(text, list)) || TextInList(text, exclusions)) return false;
  list.emplace_back(text);
  return true;
}

void StrArrayAddUnique(TStrings& list, std::span<const std::string> texts) {
  for (const std::string& text : texts) StrArrayAppend(list, text, true);
}

bool StrArrayRemove(TStrings& list, std::string_view text, bool all) {
  if (all) return std::erase(list, std::string(text)) > 0;
  const auto found = std::ranges::find(list, text);
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

bool StrArrayRemoveAll(TStrings& list, std::span<const std::string> texts) {
  return std::erase_if(list, [&](const std::string& item) { return TextInList(item, texts); }) > 0;
}

TStrings& StrArrayRemoveValues(TStrings& list, std::span<const std::string> values) {
  values.empty() ? StrArrayRemove(list, "", true) : StrArrayRemoveAll(list, values);
  return list;
}

TStrings StrArrayIntersect(std::span<const std::string> first, std::span<const std::string> second) {
  TStrings shared;
  for (const std::string& item : first) {
    if (TextInList(item, second)) shared.push_back(item);
  }
  return shared;
}

TStrings SplitLines(std::string_view text) { return StrSplit(ReplaceAll(text, "\n", "\r"), "\r"); }

std::string PadLeftUtf8(std::string_view text, size_t width, std::string_view fill) {
  return Padding(text, width, fill).append(text);
}

std::string PadRightUtf8(std::string_view text, size_t width, std::string_view fill) {
  return std::string(text) + Padding(text, width, fill);
}

bool IsAlphaNumChar(char32_t character) {
  if (character < 0x80) return IsLetterOrDigit(static_cast<char>(character));
  static const TRegex kLetterOrDigit(R"([\p{L}\p{Nd}])");
  std::string text;
  AppendUtf8(text, character);
  return kLetterOrDigit.IsFoundIn(text);
}

}  // namespace zorv
