#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zorv {

// Overwrites all of the text's storage with zeros, in a way that the optimiser keeps, and empties it.
inline void Wipe(std::string& text) noexcept {
  text.resize(text.capacity());
  volatile char* bytes = text.data();
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
  text.clear();
}

// A password, token or key: overwritten on release, and never turned into a plain text by accident.
class TSecret {
 public:
  TSecret() = default;
  explicit TSecret(std::string_view text) : text_(text) {}
  explicit TSecret(const char* text) : text_(text) {}
  explicit TSecret(std::string&& text) : text_(std::move(text)) { Wipe(text); }  // NOLINT(*-use-after-move)
  TSecret(const TSecret&) = default;
  TSecret(TSecret&& other) noexcept { text_.swap(other.text_); }
  TSecret& operator=(TSecret other) noexcept {
    text_.swap(other.text_);
    return *this;
  }
  ~TSecret() { Wipe(text_); }

  const std::string& Reveal() const { return text_; }
  bool Empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace zorv
