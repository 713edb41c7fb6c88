#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date_time.h"
#include "base/errors.h"
#include "base/text.h"

namespace zorv {

// No document nests deeper, whether it comes from text or from Python: the code that walks one is recursive.
inline constexpr int kMaxJsonDepth = 256;

class EJsonError : public EError {
 public:
  using EError::EError;
};

class TJson;
struct TJsonMember;
using TJsonArray = std::vector<TJson>;

// An integer beyond 64 bits, kept digit for digit so that a signature over it holds.
struct TBigInteger {
  std::string digits;
  bool operator==(const TBigInteger&) const = default;
};

// Members in the order in which they were first set. Names keep their case and are unique.
class TJsonObject {
 public:
  TJsonObject();
  TJsonObject(std::initializer_list<TJsonMember> members);
  TJsonObject(const TJsonObject&);
  TJsonObject(TJsonObject&&) noexcept;
  TJsonObject& operator=(const TJsonObject&);
  TJsonObject& operator=(TJsonObject&&) noexcept;
  ~TJsonObject();

  size_t size() const;
  bool empty() const;
  const TJsonMember* begin() const;
  const TJsonMember* end() const;

  // Pointers and references to members last until the next Set or Remove.
  const TJson* Find(std::string_view name) const;
  TJson* Find(std::string_view name);
  // The member of exactly that name, else the first whose name differs only in case.
  const TJson* FindIgnoreCase(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // Null when there is no such member.
  const TJson& operator[](std::string_view name) const;

  // Replaces the member of that name where it stands, or appends it.
  TJson& Set(std::string_view name, TJson value);
  // Appends a member of a name that the object does not have yet.
  TJson& Add(std::string name, TJson value);
  void Reserve(size_t count);
  bool Remove(std::string_view name);
  TStrings Names() const;

  // Whether templates may ask for members that are not there. It is so for the answers of servers.
  bool AnswersUnknownNames() const { return index_ && index_->answers_unknown_names; }
  void SetAnswersUnknownNames();

  // The order of the members does not count.
  bool operator==(const TJsonObject& other) const;

 private:
  // Kept apart, since most objects need neither, and every byte of an object counts in every value.
  struct TIndex {
    std::vector<uint32_t> slots;  // a hash table of member positions plus one; small objects go without
    bool answers_unknown_names = false;
  };

  size_t SlotOf(std::string_view name) const;
  void Reindex();

  std::vector<TJsonMember> members_;
  std::unique_ptr<TIndex> index_;
};

// The program's one dynamic value: a JSON document or tree, or a scalar of one. Copies are deep.
class TJson {
 public:
  using TValue = std::variant<std::monostate, bool, int64_t, TBigInteger, double, std::string, TDateTime,
                              TJsonArray, TJsonObject>;

  TJson() = default;
  TJson(std::nullptr_t) {}
  TJson(std::same_as<bool> auto flag) : value_(flag) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) TJson(T number) {
    if (std::in_range<int64_t>(number)) {
      value_ = static_cast<int64_t>(number);
    } else {
      value_ = TBigInteger{std::to_string(number)};
    }
  }
  TJson(TBigInteger number) : value_(std::move(number)) {}
  TJson(std::floating_point auto number) : value_(static_cast<double>(number)) {}
  TJson(const char* text) : value_(std::string(text)) {}
  TJson(std::string_view text) : value_(std::string(text)) {}
  TJson(std::string text) : value_(std::move(text)) {}
  TJson(TDateTime time) : value_(time) {}
  TJson(const TStrings& texts) : value_(TJsonArray(texts.begin(), texts.end())) {}
  TJson(TJsonArray items) : value_(std::move(items)) {}
  TJson(TJsonObject members) : value_(std::move(members)) {}

  bool IsNull() const { return value_.index() == 0; }
  bool IsBoolean() const { return If<bool>() != nullptr; }
  bool IsInteger() const { return If<int64_t>() != nullptr; }
  bool IsFloat() const { return If<double>() != nullptr; }
  bool IsString() const { return If<std::string>() != nullptr; }
  bool IsArray() const { return If<TJsonArray>() != nullptr; }
  bool IsObject() const { return If<TJsonObject>() != nullptr; }

  // The value when it is of that kind, else a null pointer.
  template <class T>
  const T* If() const {
    return std::get_if<T>(&value_);
  }
  template <class T>
  T* If() {
    return std::get_if<T>(&value_);
  }
  const TValue& Value() const { return value_; }

  // Reading is lenient, for documents from outside: what is absent or of another kind reads as empty.
  const TJsonArray& Items() const;
  const TJsonObject& Members() const;
  const TJson& operator[](std::string_view name) const { return Members()[name]; }

  // A text as it is, null as the empty text, a date in ISO form, everything else as compact JSON.
  std::string AsText() const;
  // These also read booleans, numbers of the other kind and texts that hold such a value.
  std::optional<int64_t> AsInteger() const;
  std::optional<double> AsFloat() const;
  std::optional<bool> AsBoolean() const;

  // Writing is strict: null becomes the container, and any other kind raises EJsonError.
  TJson& Set(std::string_view name, TJson value);
  TJson& Append(TJson item);

  bool operator==(const TJson& other) const;

 private:
  TValue value_;
};

struct TJsonMember {
  TJsonMember() = default;
  // Moves each part once, so that TJsonObject::Add builds members in place.
  TJsonMember(std::string&& name, TJson&& value) : name(std::move(name)), value(std::move(value)) {}
  TJsonMember(std::string name, const TJson& value) : name(std::move(name)), value(value) {}

  std::string name;
  TJson value;
};

// These need TJsonMember to be complete.
inline TJsonObject::TJsonObject() = default;
inline TJsonObject::TJsonObject(TJsonObject&&) noexcept = default;
inline TJsonObject& TJsonObject::operator=(TJsonObject&&) noexcept = default;
inline TJsonObject::~TJsonObject() = default;
inline size_t TJsonObject::size() const { return members_.size(); }
inline bool TJsonObject::empty() const { return members_.empty(); }
inline void TJsonObject::Reserve(size_t count) { members_.reserve(count); }
inline const TJsonMember* TJsonObject::begin() const { return members_.data(); }
inline const TJsonMember* TJsonObject::end() const { return members_.data() + members_.size(); }

}  // namespace zorv
