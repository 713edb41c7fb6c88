// Enumerations whose names show in Python, in documents or in messages.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "base/text.h"

// Declares an enumeration for EnumeratorsOf. Values, where given, are decimal or "0x" numbers.
#define ZORV_NAMED_ENUM(Name, ...)                                       \
  enum Name : int64_t { __VA_ARGS__ }; /* NOLINT(*-macro-parentheses) */ \
  constexpr std::string_view DeclarationOf(Name) { return #__VA_ARGS__; }

namespace zorv {

struct TEnumerator {
  // Without the lower-case prefix.
  std::string_view ShortName() const;

  std::string_view name;
  int64_t value;
};

std::vector<TEnumerator> ParseEnumerators(std::string_view declaration);

// In the order of the declaration; an enumerator's position is its "ordinal".
template <class Enum>
std::span<const TEnumerator> EnumeratorsOf() {
  static const std::vector<TEnumerator> enumerators = ParseEnumerators(DeclarationOf(Enum{}));
  return enumerators;
}

// The first enumerator stands in for a value that has no name.
template <class Enum>
const TEnumerator& EnumeratorOf(Enum value) {
  const auto all = EnumeratorsOf<Enum>();
  const auto found = std::ranges::find(all, value, &TEnumerator::value);
  return found == all.end() ? all.front() : *found;
}

// A set of enumerators whose values are bit masks. Bits without a name are dropped.
template <class Enum>
class TFlags {
 public:
  TFlags() = default;
  TFlags(std::initializer_list<Enum> members) {
    for (const Enum member : members) bits_ |= static_cast<uint32_t>(member);
  }

  static TFlags FromInteger(int64_t number) {
    TFlags flags;
    for (const TEnumerator& member : EnumeratorsOf<Enum>()) {
      flags.bits_ |= static_cast<uint32_t>(number & member.value);
    }
    return flags;
  }
  static TFlags FromText(std::string_view text) { return FromInteger(ParseInt64(text).value_or(0)); }
  static TFlags FromOrdinals(std::span<const int64_t> ordinals) {
    const auto all = EnumeratorsOf<Enum>();
    int64_t number = 0;
    for (const int64_t ordinal : ordinals) {
      if (ordinal >= 0 && ordinal < std::ssize(all)) number |= all[static_cast<size_t>(ordinal)].value;
    }
    return FromInteger(number);
  }

  uint32_t ToInteger() const { return bits_; }

  std::vector<int64_t> Ordinals() const {
    const auto all = EnumeratorsOf<Enum>();
    std::vector<int64_t> ordinals;
    for (const TEnumerator& member : all) {
      if (bits_ & member.value) ordinals.push_back(&member - all.data());
    }
    return ordinals;
  }

  TStrings ShortNames() const {
    TStrings names;
    for (const TEnumerator& member : EnumeratorsOf<Enum>()) {
      if (bits_ & member.value) names.emplace_back(member.ShortName());
    }
    return names;
  }

 private:
  uint32_t bits_ = 0;
};

}  // namespace zorv
