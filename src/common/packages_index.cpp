#include "common/packages_index.h"

#include "common/log.h"

namespace zorv {
namespace {

enum class TForm { Tree, Document };

// Only blanks go: the values are signed, with whatever else they hold.
std::string_view WithoutTrailingBlanks(std::string_view text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

std::string_view TakeLine(std::string_view& text, TForm form) {
  const auto is_line_end = [](char c) { return c == '\n' || c == '\r'; };
  const size_t end = form == TForm::Tree ? std::ranges::find_if(text, is_line_end) - text.begin()
                                         : std::min(text.find('\n'), text.size());
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end);
  if (!text.empty()) text.remove_prefix(text.starts_with("\r\n") ? 2 : 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

class TRecordBuilder {
 public:
  explicit TRecordBuilder(const TIndexOptions& options)
      : options_(options), localized_key_(Format("description_%", options.language)) {}

  // False for a line that is none of the format's.
  bool AddLine(std::string_view line) {
    if (line.empty()) {
      EndRecord();
    } else if (line.front() == ' ') {
      if (pending_) value_.append("\n").append(WithoutTrailingBlanks(line.substr(1)));
    } else if (line.front() != '#') {
      const size_t colon = line.find(':');
      if (colon == line.npos) return false;
      StorePendingKey();
      pending_ = true;
      key_ = WithoutTrailingBlanks(line.substr(0, colon));
      value_ = WithoutLeadingBlanks(WithoutTrailingBlanks(line.substr(colon + 1)));
    }
    return true;
  }

  TJsonArray Finish() {
    EndRecord();
    return std::move(records_);
  }

  TJsonArray Abandon(TForm form) {
    if (form == TForm::Tree && !record_.empty()) records_.emplace_back(std::move(record_));
    return std::move(records_);
  }

 private:
  // An empty key is one too.
  void StorePendingKey() {
    if (!std::exchange(pending_, false)) return;
    if (key_ == "size" || key_ == "installed_size") {
      if (const auto number = ParseInt64(Trim(value_))) record_.Set(key_, *number);
    } else {
      record_.Set(key_, value_);
    }
  }

  void EndRecord() {
    StorePendingKey();
    if (record_.empty()) return;
    if (!options_.repo_name.empty()) record_.Set("_repo", options_.repo_name);
    if (!options_.repo_url.empty()) record_.Set("_repo_url", options_.repo_url);
    if (!options_.language.empty()) {
      const TJson& localized = record_[localized_key_];
      record_.Set("_localized_description", localized.AsText().empty() ? record_["description"] : localized);
    }
    records_.emplace_back(std::exchange(record_, {}));
  }

  const TIndexOptions& options_;
  const std::string localized_key_;
  TJsonArray records_;
  TJsonObject record_;
  bool pending_ = false;
  std::string_view key_;
  std::string value_;
};

TJsonArray Parse(std::string_view text, const TIndexOptions& options, TForm form) {
  const auto mebibytes = [](size_t size) { return static_cast<int64_t>(size >> 20); };
  if (options.progress) options.progress->Progress(0, mebibytes(text.size()));
  int64_t reported = form == TForm::Tree ? -1 : 0;

  text = UpToZero(text);
  TRecordBuilder builder(options);
  for (std::string_view rest = text; !rest.empty();) {
    const size_t offset = text.size() - rest.size();
    if (options.progress && std::exchange(reported, mebibytes(offset)) != mebibytes(offset)) {
      options.progress->Progress(reported, -1);
      if (options.progress->GetCanceled()) throw EPackagesIndexCanceled(builder.Abandon(form));
    }
    if (!builder.AddLine(TakeLine(rest, form))) {
      DefaultLog().Log(sllWarning, "Package data has a line without \":\" at offset %, ignoring the rest",
                       offset);
      break;
    }
  }
  return builder.Finish();
}

}  // namespace

TJsonArray ParsePackagesIndexToJson(std::string_view text, const TIndexOptions& options) {
  return Parse(text, options, TForm::Tree);
}

TJsonArray ParsePackagesIndexToDocVariant(std::string_view text, const TIndexOptions& options) {
  return Parse(text, options, TForm::Document);
}

}  // namespace zorv
