#include "packages/repo/json_lists.h"

namespace zorv {

int CompareSOItems(const TJson& a, const TJson& b) {
  if (a.IsNull() || b.IsNull()) return CompareInt64(b.IsNull(), a.IsNull());
  if (a.IsInteger() && b.IsInteger()) return CompareInt64(*a.If<int64_t>(), *b.If<int64_t>());
  const auto is_number = [](const TJson& value) {
    return value.IsInteger() || value.IsFloat() || value.IsBoolean();
  };
  if (!is_number(a) || !is_number(b)) return CompareTexts(a.AsText(), b.AsText());
  return (a.AsFloat() > b.AsFloat()) - (a.AsFloat() < b.AsFloat());
}

void SortSOArray(TJson& array, const std::function<int(const TJson&, const TJson&)>& compare,
                 bool descending) {
  TJsonArray* items = array.If<TJsonArray>();
  if (!items) return;
  // A merge sort stays inside the array even when the comparison is no strict weak order.
  std::ranges::stable_sort(*items, [&](const TJson& a, const TJson& b) {
    return descending ? compare(a, b) > 0 : compare(a, b) < 0;
  });
}

bool SOListHasText(std::string_view text, const TJson& list) {
  const auto is_text = [&](const TJson& item) { return item.IsString() && *item.If<std::string>() == text; };
  return std::ranges::any_of(list.Items(), is_text) ||
         std::ranges::any_of(list.Members(), is_text, &TJsonMember::value);
}

TJsonArray SplitToSOArray(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces = Split(text, separator);
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return TJsonArray(pieces.begin(), pieces.end());
}

TStrings SplitToStrings(std::string_view text, std::string_view separator) {
  const std::vector<std::string_view> pieces = Split(text, separator);
  return TStrings(pieces.begin(), pieces.end());
}

TStrings SOToStrings(const TJson& value) {
  return value.IsArray() ? SOArrayToStrings(value.Items()) : SplitToStrings(value.AsText(), ",");
}

TStrings SOArrayToStrings(const TJsonArray& items) {
  TStrings texts;
  for (const TJson& item : items) texts.push_back(item.AsText());
  return texts;
}

}  // namespace zorv
