#pragma once

#include <cstdint>
#include <initializer_list>

namespace zorv {

// A set of enumerators, each of which is its own bit number.
template <class Enum>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<Enum> members) {
    for (const Enum member : members) Add(member);
  }

  static constexpr TEnumSet FromBits(uint32_t bits) {
    TEnumSet set;
    set.bits_ = bits;
    return set;
  }

  constexpr uint32_t Bits() const { return bits_; }
  constexpr bool Has(Enum member) const { return (bits_ & Bit(member)) != 0; }
  constexpr void Add(Enum member) { bits_ |= Bit(member); }
  constexpr void Remove(Enum member) { bits_ &= ~Bit(member); }

  constexpr TEnumSet operator+(TEnumSet other) const { return FromBits(bits_ | other.bits_); }
  constexpr TEnumSet operator-(TEnumSet other) const { return FromBits(bits_ & ~other.bits_); }
  bool operator==(const TEnumSet&) const = default;

 private:
  static constexpr uint32_t Bit(Enum member) { return uint32_t{1} << static_cast<int>(member); }

  uint32_t bits_ = 0;
};

}  // namespace zorv
