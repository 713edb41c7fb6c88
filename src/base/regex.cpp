#include "base/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "base/bytes.h"
#include "base/errors.h"
#include "base/format.h"
#include "base/owners.h"

namespace zorv {
namespace {

constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kHeapLimitKiB = 128 * 1024;

std::string ErrorText(int code) {
  PCRE2_UCHAR text[256] = {};
  pcre2_get_error_message(code, text, sizeof text);
  return reinterpret_cast<const char*>(text);
}

// PCRE2 refuses a null pointer, which an empty view may hold.
PCRE2_SPTR Subject(std::string_view text) { return UnsignedData(text.empty() ? "" : text); }

}  // namespace

struct TRegex::TCompiled {
  TOwned<pcre2_code, pcre2_code_free> code;
  TOwned<pcre2_match_context, pcre2_match_context_free> limits;
};

TRegex::TRegex(std::string_view pattern, bool ignore_case) {
  const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOTALL | PCRE2_NEVER_BACKSLASH_C |
                           (ignore_case ? PCRE2_CASELESS : 0);
  int error = 0;
  PCRE2_SIZE offset = 0;
  auto compiled = std::make_shared<TCompiled>();
  compiled->code.reset(pcre2_compile(Subject(pattern), pattern.size(), options, &error, &offset, nullptr));
  if (!compiled->code) {
    throw EError(Format("Invalid regular expression at position %: %", offset, ErrorText(error)));
  }
  compiled->limits.reset(pcre2_match_context_create(nullptr));
  if (!compiled->limits) throw std::bad_alloc();
  pcre2_set_match_limit(compiled->limits.get(), kMatchLimit);
  pcre2_set_heap_limit(compiled->limits.get(), kHeapLimitKiB);
  compiled_ = std::move(compiled);
}

std::optional<TStrings> TRegex::Find(std::string_view text) const {
  const TOwned<pcre2_match_data, pcre2_match_data_free> match(
      pcre2_match_data_create_from_pattern(compiled_->code.get(), nullptr));
  if (!match) throw std::bad_alloc();
  const int count = pcre2_match(compiled_->code.get(), Subject(text), text.size(), 0, 0, match.get(),
                                compiled_->limits.get());
  if (count == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (count < 0) throw EError("Regular expression failed: " + ErrorText(count));

  TStrings groups(count);
  const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(match.get());
  for (std::string& group : groups) {
    if (bounds[0] < bounds[1]) group = text.substr(bounds[0], bounds[1] - bounds[0]);
    bounds += 2;
  }
  return groups;
}

}  // namespace zorv
