#include "common/ini_file.h"

#include "base/format.h"
#include "base/text.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::optional<std::string> SectionName(std::string_view line) {
  line = Trim(line);
  if (!line.starts_with('[') || !line.ends_with(']')) return std::nullopt;
  return std::string(Trim(line.substr(1, line.size() - 2)));
}

// Empty for a line that sets nothing.
std::string_view KeyOf(std::string_view line) {
  if (!Contains(line, "=") || TrimLeft(line).starts_with(';') || SectionName(line)) return {};
  return Trim(SplitOnce(line, "=").first);
}

auto SetsKey(std::string_view key) {
  return [key](const std::string& line) { return !key.empty() && SameText(KeyOf(line), Trim(key)); };
}

bool IsOneLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos;
}

}  // namespace

THyxInifiles::THyxInifiles(std::string path) : path_(std::move(path)), sections_(1) {
  if (FileStatus(path_)) stored_text_ = FileToString(path_);
  std::string_view text = stored_text_;
  if (UpToZero(text) != text) throw EError(Format("Settings file % is damaged or is not UTF-8 text", path_));
  if (Contains(text, "\n") && !Contains(text, "\r\n")) line_end_ = "\n";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

  while (!text.empty()) {
    const std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()) + 1);
    text.remove_prefix(line.size());
    if (auto name = SectionName(line)) sections_.push_back({std::move(name)});
    sections_.back().lines.emplace_back(line);
  }
}

const THyxInifiles::TSection* THyxInifiles::FindSection(std::string_view name) const {
  const auto found = std::ranges::find_if(sections_, [&](const TSection& section) {
    return section.name && SameText(*section.name, Trim(name));
  });
  return found == sections_.end() ? nullptr : &*found;
}

std::optional<std::string_view> THyxInifiles::FindValue(std::string_view section,
                                                        std::string_view key) const {
  const TSection* found = FindSection(section);
  if (!found) return std::nullopt;
  const auto line = std::ranges::find_if(found->lines, SetsKey(key));
  if (line == found->lines.end()) return std::nullopt;
  return Trim(SplitOnce(*line, "=").second);
}

bool THyxInifiles::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool THyxInifiles::ValueExists(std::string_view section, std::string_view key) const {
  return FindValue(section, key).has_value();
}

std::string THyxInifiles::ReadString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
  return std::string(FindValue(section, key).value_or(fallback));
}

int32_t THyxInifiles::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const {
  return ParseInteger<int32_t>(ReadString(section, key)).value_or(fallback);
}

int64_t THyxInifiles::ReadInt64(std::string_view section, std::string_view key, int64_t fallback) const {
  return ParseInt64(ReadString(section, key)).value_or(fallback);
}

double THyxInifiles::ReadFloat(std::string_view section, std::string_view key, double fallback) const {
  return ParseFloat(ReadString(section, key)).value_or(fallback);
}

bool THyxInifiles::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  const std::string word = ReadString(section, key);
  if (TextInListIgnoreCase(word, {"true", "1", "yes", "on"})) return true;
  return fallback && !TextInListIgnoreCase(word, {"false", "0", "no", "off"});
}

void THyxInifiles::InsertLine(TSection& section, size_t position, std::string_view text) {
  if (position > 0 && !section.lines[position - 1].ends_with('\n')) section.lines[position - 1] += line_end_;
  section.lines.insert(section.lines.begin() + position, std::string(text).append(line_end_));
}

THyxInifiles::TSection& THyxInifiles::EnsureSection(std::string_view name) {
  if (const TSection* found = FindSection(name)) return sections_[found - sections_.data()];
  if (TSection& last = sections_.back(); !last.lines.empty()) {
    if (!Trim(last.lines.back()).empty() || !last.lines.back().ends_with('\n')) {
      InsertLine(last, last.lines.size(), "");
    }
  }
  TSection& section = sections_.emplace_back(TSection{std::string(Trim(name))});
  InsertLine(section, 0, Format("[%]", Trim(name)));
  return section;
}

void THyxInifiles::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // Blanks at the edges would not read back, and an earlier value's blanks would stay.
  const std::string text = Format("%=%", Trim(key), Trim(value));
  if (!IsOneLine(section) || !IsOneLine(value) || !IsOneLine(text) || !SetsKey(key)(text)) {
    throw EError(Format("Unable to write key % of section % to %: it does not fit on a line of an ini file",
                        key, section, path_));
  }
  value = Trim(value);
  TSection& target = EnsureSection(section);
  auto& lines = target.lines;
  if (const auto line = std::ranges::find_if(lines, SetsKey(key)); line != lines.end()) {
    // The key's spelling and the blanks around "=" stay.
    const size_t start = std::min(line->find_first_not_of(" \t", line->find('=') + 1), line->size());
    line->replace(start, line->find_first_of("\r\n", start) - start, value);
    return;
  }
  // Comments and blank lines after the last key introduce the next section.
  size_t position = lines.size();
  while (position > 1 && KeyOf(lines[position - 1]).empty()) --position;
  InsertLine(target, position, text);
}

void THyxInifiles::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void THyxInifiles::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, FloatToText(value));
}

void THyxInifiles::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Both removals take the repetitions too, which would otherwise come into force.
void THyxInifiles::DeleteKey(std::string_view section, std::string_view key) {
  if (SectionExists(section)) std::erase_if(EnsureSection(section).lines, SetsKey(key));
}

void THyxInifiles::EraseSection(std::string_view section) {
  while (const TSection* found = FindSection(section)) {
    sections_.erase(sections_.begin() + (found - sections_.data()));
  }
}

void THyxInifiles::UpdateFile() {
  std::string text(stored_text_.starts_with(kByteOrderMark) ? kByteOrderMark : "");
  for (const TSection& section : sections_) text += StrJoin(section.lines, "");
  if (text == stored_text_) return;
  StringToFile(path_, text);
  stored_text_ = std::move(text);
}

bool IniReadBool(const std::string& path, std::string_view section, std::string_view key, bool fallback) {
  return THyxInifiles(path).ReadBool(section, key, fallback);
}

std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view fallback) {
  return THyxInifiles(path).ReadString(section, key, fallback);
}

bool IniWriteStringIfChanged(THyxInifiles& ini, std::string_view section, std::string_view key,
                             std::string_view value, std::string_view fallback) {
  if (ini.ReadString(section, key, fallback) == Trim(value)) return false;
  ini.WriteString(section, key, value);
  return true;
}

bool IniWriteIntegerIfChanged(THyxInifiles& ini, std::string_view section, std::string_view key,
                              int32_t value, int32_t fallback) {
  if (ini.ReadInteger(section, key, fallback) == value) return false;
  ini.WriteInteger(section, key, value);
  return true;
}

bool IniWriteBoolIfChanged(THyxInifiles& ini, std::string_view section, std::string_view key, bool value,
                           bool fallback) {
  if (ini.ReadBool(section, key, fallback) == value) return false;
  ini.WriteBool(section, key, value);
  return true;
}

}  // namespace zorv
