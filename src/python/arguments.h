#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "base/secret.h"
#include "python/errors.h"

namespace zorv {

// The bytes of an "s*", "z*" or "y*" argument. They stay valid, with or without the interpreter lock, for
// as long as this lives.
class TBuffer {
 public:
  TBuffer() = default;
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;
  ~TBuffer() { PyBuffer_Release(&view_); }

  std::string_view Bytes() const { return {view_.buf ? static_cast<const char*>(view_.buf) : "", Size()}; }
  // Nothing when the argument was left out or None.
  std::optional<std::string_view> IfGiven() const {
    return view_.obj ? std::optional(Bytes()) : std::nullopt;
  }
  Py_buffer* View() { return &view_; }

 private:
  size_t Size() const { return static_cast<size_t>(view_.len); }

  Py_buffer view_{};
};

namespace detail {

// Stands between the interpreter's parser and one variable. kUnits lists the format units that fit it.
template <class T>
struct TSlot {
  static constexpr std::string_view kUnits = std::is_same_v<T, PyObject*> ? "O"
                                             : std::is_same_v<T, int>     ? "i"
                                             : std::is_same_v<T, uint8_t> ? "b"
                                             : std::is_same_v<T, int64_t> ? "L"
                                             : std::is_same_v<T, double>  ? "d"
                                                                          : "";
  T* Address() { return &variable; }
  void Store() {}

  T& variable;
};

template <>
struct TSlot<TBuffer> {
  static constexpr std::string_view kUnits = "*";
  Py_buffer* Address() { return variable.View(); }
  void Store() {}

  TBuffer& variable;
};

// "b" writes one byte: the low one, on the little-endian machines that the module runs on.
template <>
struct TSlot<bool> {
  static constexpr std::string_view kUnits = "pb";
  int* Address() { return &parsed; }
  void Store() { variable = parsed != 0; }

  bool& variable;
  int parsed = variable;
};

template <class T>
requires std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>> ||
    std::is_same_v<T, TSecret>
struct TSlot<T> {
  static constexpr std::string_view kUnits = "sz";
  static constexpr char kLeftOut[] = "";
  const char** Address() { return &parsed; }
  void Store() {
    if (parsed != kLeftOut) variable = parsed ? T(parsed) : T();
  }

  T& variable;
  const char* parsed = kLeftOut;
};

// A format for the interpreter's parser. One whose units do not fit the variables does not compile.
template <class... Variables>
struct TParseFormat {
  consteval TParseFormat(const char* format) : text(format) {
    for (const std::string_view fitting :
         std::array<std::string_view, sizeof...(Variables)>{TSlot<Variables>::kUnits...}) {
      while (*format == '|' || *format == '$') ++format;
      if (*format && format[1] == '*') ++format;
      if (fitting.find(*format++) == fitting.npos) throw "a format unit does not fit its variable";
    }
    if (*format == '|') ++format;
    if (*format != ':' && *format != '\0') throw "the format has more units than there are variables";
  }

  const char* text;
};

}  // namespace detail

// The arguments of one call from Python. A variable whose optional argument is left out keeps its value;
// None for a "z" unit empties it. Arguments that do not fit end the call with the interpreter's own error.
class TArguments {
 public:
  template <class... Variables>
  using TFormat = detail::TParseFormat<std::type_identity_t<Variables>...>;

  TArguments(PyObject* positional, PyObject* keywords) : positional_(positional), keywords_(keywords) {}

  template <class... Variables>
  requires(!std::is_array_v<Variables> && ...) void Parse(TFormat<Variables...> format,
                                                          Variables&... variables) const {
    Fill([&](auto... addresses) { return PyArg_ParseTuple(positional_, format.text, addresses...); },
         detail::TSlot<Variables>{variables}...);
  }

  // For a method that has no arguments, and so no keywords.
  void ParseNothing(TFormat<> format) const {
    char* names[] = {nullptr};
    Fill([&] { return PyArg_ParseTupleAndKeywords(positional_, keywords_, format.text, names); });
  }

  template <size_t Count, class... Variables>
  void Parse(TFormat<Variables...> format, const char* const (&keywords)[Count],
             Variables&... variables) const {
    static_assert(Count == sizeof...(Variables), "every variable needs its keyword");
    char* names[Count + 1] = {};
    for (size_t i = 0; i < Count; ++i) names[i] = const_cast<char*>(keywords[i]);
    Fill(
        [&](auto... addresses) {
          return PyArg_ParseTupleAndKeywords(positional_, keywords_, format.text, names, addresses...);
        },
        detail::TSlot<Variables>{variables}...);
  }

 private:
  template <class Parser, class... Slots>
  static void Fill(Parser parser, Slots... slots) {
    if (!parser(slots.Address()...)) throw EPendingException();
    (slots.Store(), ...);
  }

  PyObject* positional_;
  PyObject* keywords_;
};

}  // namespace zorv
