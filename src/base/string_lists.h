// Lists of texts used as ordered sets, and the text routines that need more than ASCII.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/text.h"

namespace zorv {

// False, appending nothing, for an excluded text or, with `unique`, one that is there already.
bool StrArrayAppend(TStrings& list, std::string_view text, bool unique,
                    std::span<const std::string> exclusions = {});
void StrArrayAddUnique(TStrings& list, std::span<const std::string> texts);

// Both tell whether the list has changed.
bool StrArrayRemove(TStrings& list, std::string_view text, bool all);
bool StrArrayRemoveAll(TStrings& list, std::span<const std::string> texts);
// Without values, removes the empty items.
TStrings& StrArrayRemoveValues(TStrings& list, std::span<const std::string> values = {});

// The items of the first list, repeated ones too, that the second one has.
TStrings StrArrayIntersect(std::span<const std::string> first, std::span<const std::string> second);

// The lines that are not empty, however they end.
TStrings SplitLines(std::string_view text);

// The width counts characters, not bytes. The fill is one character, of one byte or more.
std::string PadLeftUtf8(std::string_view text, size_t width, std::string_view fill = " ");
std::string PadRightUtf8(std::string_view text, size_t width, std::string_view fill = " ");

// A letter or digit of any script.
bool IsAlphaNumChar(char32_t character);

}  // namespace zorv
