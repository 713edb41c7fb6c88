#include "base/json.h"

#include <bit>
#include <cmath>
#include <functional>
#include <utility>

#include "base/json_text.h"

namespace zorv {
namespace {

// Up to this many members, a scan is faster than hashing.
constexpr size_t kMaxScannedMembers = 12;

template <class T>
const T& OrEmpty(const T* value) {
  static const T kEmpty;
  return value ? *value : kEmpty;
}

}  // namespace

TJsonObject::TJsonObject(std::initializer_list<TJsonMember> members) {
  members_.reserve(members.size());
  for (const auto& [name, value] : members) Set(name, value);
}

TJsonObject::TJsonObject(const TJsonObject& other)
    : members_(other.members_), index_(other.index_ ? std::make_unique<TIndex>(*other.index_) : nullptr) {}

TJsonObject& TJsonObject::operator=(const TJsonObject& other) {
  if (this != &other) *this = TJsonObject(other);
  return *this;
}

// The slot that holds the name, or the free one where it belongs.
size_t TJsonObject::SlotOf(std::string_view name) const {
  const std::vector<uint32_t>& slots = index_->slots;
  const size_t mask = slots.size() - 1;
  size_t slot = std::hash<std::string_view>()(name) & mask;
  while (slots[slot] != 0 && members_[slots[slot] - 1].name != name) slot = (slot + 1) & mask;
  return slot;
}

void TJsonObject::Reindex() {
  if (index_) index_->slots.clear();
  if (size() <= kMaxScannedMembers) return;
  if (!index_) index_ = std::make_unique<TIndex>();
  index_->slots.resize(std::bit_ceil(size() * 3));
  for (uint32_t i = 0; i < size(); ++i) index_->slots[SlotOf(members_[i].name)] = i + 1;
}

const TJson* TJsonObject::Find(std::string_view name) const {
  if (!index_ || index_->slots.empty()) {
    const auto member = std::ranges::find(members_, name, &TJsonMember::name);
    return member == members_.end() ? nullptr : &member->value;
  }
  const uint32_t position = index_->slots[SlotOf(name)];
  return position == 0 ? nullptr : &members_[position - 1].value;
}

TJson* TJsonObject::Find(std::string_view name) {
  return const_cast<TJson*>(std::as_const(*this).Find(name));
}

const TJson* TJsonObject::FindIgnoreCase(std::string_view name) const {
  if (const TJson* exact = Find(name)) return exact;
  for (const TJsonMember& member : members_) {
    if (SameText(member.name, name)) return &member.value;
  }
  return nullptr;
}

const TJson& TJsonObject::operator[](std::string_view name) const { return OrEmpty(Find(name)); }

TJson& TJsonObject::Set(std::string_view name, TJson value) {
  if (TJson* existing = Find(name)) return *existing = std::move(value);
  return Add(std::string(name), std::move(value));
}

TJson& TJsonObject::Add(std::string name, TJson value) {
  TJsonMember& member = members_.emplace_back(std::move(name), std::move(value));
  if (size() <= kMaxScannedMembers) return member.value;
  if (!index_ || size() * 2 > index_->slots.size()) {
    Reindex();
  } else {
    index_->slots[SlotOf(member.name)] = static_cast<uint32_t>(size());
  }
  return member.value;
}

void TJsonObject::SetAnswersUnknownNames() {
  if (!index_) index_ = std::make_unique<TIndex>();
  index_->answers_unknown_names = true;
}

bool TJsonObject::Remove(std::string_view name) {
  const auto member = std::ranges::find(members_, name, &TJsonMember::name);
  if (member == members_.end()) return false;
  members_.erase(member);
  Reindex();
  return true;
}

TStrings TJsonObject::Names() const {
  TStrings names;
  names.reserve(size());
  for (const TJsonMember& member : members_) names.push_back(member.name);
  return names;
}

bool TJsonObject::operator==(const TJsonObject& other) const {
  return size() == other.size() && std::ranges::all_of(members_, [&](const TJsonMember& member) {
           const TJson* twin = other.Find(member.name);
           return twin && *twin == member.value;
         });
}

const TJsonArray& TJson::Items() const { return OrEmpty(If<TJsonArray>()); }
const TJsonObject& TJson::Members() const { return OrEmpty(If<TJsonObject>()); }

std::string TJson::AsText() const {
  if (IsNull()) return {};
  if (const auto* text = If<std::string>()) return *text;
  if (const auto* time = If<TDateTime>()) return time->IsoText();
  return JsonToText(*this);
}

std::optional<int64_t> TJson::AsInteger() const {
  if (const auto* number = If<int64_t>()) return *number;
  if (const auto* flag = If<bool>()) return *flag;
  if (const auto* text = If<std::string>()) return ParseInt64(Trim(*text));
  if (const auto* number = If<double>(); number && std::abs(*number) < 0x1p63) return std::llrint(*number);
  return std::nullopt;
}

std::optional<double> TJson::AsFloat() const {
  if (const auto* number = If<double>()) return *number;
  if (const auto* big = If<TBigInteger>()) return ParseFloat(big->digits);
  if (const auto* text = If<std::string>()) return ParseFloat(Trim(*text));
  return AsInteger();
}

std::optional<bool> TJson::AsBoolean() const {
  if (const auto* text = If<std::string>(); text && TextInListIgnoreCase(*text, {"true", "false"})) {
    return SameText(*text, "true");
  }
  if (const auto number = AsFloat()) return *number != 0;
  return std::nullopt;
}

TJson& TJson::Set(std::string_view name, TJson value) {
  if (IsNull()) value_ = TJsonObject();
  if (!IsObject()) throw EJsonError("JSON value is not an object");
  return If<TJsonObject>()->Set(name, std::move(value));
}

TJson& TJson::Append(TJson item) {
  if (IsNull()) value_ = TJsonArray();
  if (!IsArray()) throw EJsonError("JSON value is not an array");
  return If<TJsonArray>()->emplace_back(std::move(item));
}

bool TJson::operator==(const TJson& other) const { return value_ == other.value_; }

}  // namespace zorv
