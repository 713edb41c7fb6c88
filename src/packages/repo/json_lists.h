// JSON values as lists of texts, and their order. Null stands for a value that is absent.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/json.h"

namespace zorv {

// Comparisons give -1, 0 or 1.
constexpr int CompareInt64(int64_t a, int64_t b) { return (a > b) - (a < b); }
inline int CompareTexts(std::string_view a, std::string_view b) { return CompareInt64(a.compare(b), 0); }
// Null comes first, numbers and booleans go by their value, and all else by its text.
int CompareSOItems(const TJson& a, const TJson& b);

// Equal items keep their order. Anything but an array stays as it is.
void SortSOArray(TJson& array, const std::function<int(const TJson&, const TJson&)>& compare = CompareSOItems,
                 bool descending = false);

// Among the items of an array, or the values of an object.
bool SOListHasText(std::string_view text, const TJson& list);

// Empty pieces are kept, but for one at the very end.
TJsonArray SplitToSOArray(std::string_view text, std::string_view separator);

// Every piece, also the empty ones.
TStrings SplitToStrings(std::string_view text, std::string_view separator);
// An array's items, or else the pieces of the value's text between commas.
TStrings SOToStrings(const TJson& value);
TStrings SOArrayToStrings(const TJsonArray& items);

}  // namespace zorv
