#include "common/ini_file.h"

#include <chrono>
#include <utility>

#include "base/format.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Writers hold the lock for a few milliseconds.
constexpr auto kLockTimeout = 10s;
// How long a reader looks again for a file that may be in the middle of a replacement.
constexpr auto kReplacementTime = 1s;

using TDeadline = std::chrono::steady_clock::time_point;

// Beside the file itself, where a link of this account or the system's leads, so that writers through the
// link and through the file's own name take one lock.
std::string LockPathOf(const std::string& path) try {
  return TOpenFolder::PlaceOf(path, TLinks::Follow, TOpenFolder::TForeign::Replace).Path() + ".lock";
} catch (const ESystemError&) {
  return path + ".lock";
}

// On Windows a file that is replaced while somebody has it open may lack its name for a moment, though only
// while its writer holds the lock. So a reader that finds the file missing, or cannot open it, looks again:
// after a pause while the lock is held, until the deadline, and at once when it was just let go. A lock that
// was free both before and after a look is no reason to look again: a lock file alone may be a leftover.
class TReplacementWatch {
 public:
  TReplacementWatch(const std::string& path, TDeadline deadline)
      : lock_path_(LockPathOf(path)), deadline_(deadline) {}

  bool MayBeReplaced() {
    if (!RenameReplacingMayLeaveNameMissing() || std::chrono::steady_clock::now() >= deadline_) return false;
    if (!TLockFile::IsHeldElsewhere(lock_path_)) return !std::exchange(was_free_, true);
    was_free_ = false;
    PauseAtRandom(1ms, 2ms);
    return true;
  }

 private:
  std::string lock_path_;
  TDeadline deadline_;
  bool was_free_ = false;
};

// Nothing when the file is missing.
std::optional<std::string> ReadText(const std::string& path, TDeadline deadline) {
  TReplacementWatch watch(path, deadline);
  for (;;) {
    try {
      if (FileStatus(path)) return FileToString(path);
      if (!watch.MayBeReplaced()) return std::nullopt;
    } catch (const ESystemError&) {
      if (!watch.MayBeReplaced()) throw;
    }
  }
}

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

// Names of sections and keys count without their case.
std::string NameKey(std::string_view name) { return ToLower(Trim(name)); }

auto SetsKey(std::string_view key) {
  return [key](const std::string& line) { return !key.empty() && SameText(KeyOf(line), Trim(key)); };
}

}  // namespace

bool IsOneLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos;
}

THyxInifiles::THyxInifiles(std::string path) : THyxInifiles(std::move(path), TReading::BesideWriters) {}

THyxInifiles::THyxInifiles(std::string path, TReading reading) : path_(std::move(path)), sections_(1) {
  // Under the lock no replacement can be under way, and the lock file is the reader's own.
  const auto now = std::chrono::steady_clock::now();
  stored_text_ = ReadText(path_, reading == TReading::UnderLock ? now : now + kReplacementTime).value_or("");
  std::string_view text = stored_text_;
  if (UpToZero(text) != text) throw EError(Format("Settings file % is damaged or is not UTF-8 text", path_));
  if (Contains(text, "\n") && !Contains(text, "\r\n")) line_end_ = "\n";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());

  while (!text.empty()) {
    const std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()) + 1);
    text.remove_prefix(line.size());
    if (auto name = SectionName(line)) AddSection({std::move(name)});
    TSection& section = sections_.back();
    IndexLine(section, section.lines.emplace(section.lines.end(), line));
  }
}

void THyxInifiles::IndexLine(TSection& section, TLines::iterator line) {
  if (const std::string_view key = KeyOf(*line); !key.empty()) section.keys[NameKey(key)].push_back(line);
}

void THyxInifiles::AddSection(TSection section) {
  sections_.push_back(std::move(section));
  named_sections_[NameKey(*sections_.back().name)].push_back(std::prev(sections_.end()));
}

const THyxInifiles::TSection* THyxInifiles::FindSection(std::string_view name) const {
  const auto found = named_sections_.find(NameKey(name));
  return found == named_sections_.end() ? nullptr : &*found->second.front();
}

std::optional<std::string_view> THyxInifiles::FindValue(std::string_view section,
                                                        std::string_view key) const {
  const TSection* found = FindSection(section);
  if (!found) return std::nullopt;
  const auto lines = found->keys.find(NameKey(key));
  if (lines == found->keys.end()) return std::nullopt;
  return Trim(SplitOnce(*lines->second.front(), "=").second);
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

THyxInifiles::TLines::iterator THyxInifiles::InsertLine(TSection& section, TLines::iterator position,
                                                        std::string_view text) {
  if (position != section.lines.begin()) {
    if (std::string& previous = *std::prev(position); !previous.ends_with('\n')) previous += line_end_;
  }
  const auto line = section.lines.insert(position, std::string(text).append(line_end_));
  IndexLine(section, line);
  return line;
}

THyxInifiles::TSection& THyxInifiles::EnsureSection(std::string_view name) {
  if (const auto found = named_sections_.find(NameKey(name)); found != named_sections_.end()) {
    return *found->second.front();
  }
  if (TSection& last = sections_.back(); !last.lines.empty()) {
    if (!Trim(last.lines.back()).empty() || !last.lines.back().ends_with('\n')) {
      InsertLine(last, last.lines.end(), "");
    }
  }
  AddSection({std::string(Trim(name))});
  TSection& section = sections_.back();
  InsertLine(section, section.lines.end(), Format("[%]", Trim(name)));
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
  if (const auto lines = target.keys.find(NameKey(key)); lines != target.keys.end()) {
    // The key's spelling and the blanks around "=" stay.
    std::string& line = *lines->second.front();
    const size_t start = std::min(line.find_first_not_of(" \t", line.find('=') + 1), line.size());
    line.replace(start, line.find_first_of("\r\n", start) - start, value);
    return;
  }
  // Comments and blank lines after the last key introduce the next section.
  auto position = target.lines.end();
  while (position != std::next(target.lines.begin()) && KeyOf(*std::prev(position)).empty()) --position;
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
  const auto sections = named_sections_.find(NameKey(section));
  if (sections == named_sections_.end()) return;
  TSection& target = *sections->second.front();
  const auto lines = target.keys.find(NameKey(key));
  if (lines == target.keys.end()) return;
  for (const TLines::iterator line : lines->second) target.lines.erase(line);
  target.keys.erase(lines);
}

void THyxInifiles::EraseSection(std::string_view section) {
  const auto sections = named_sections_.find(NameKey(section));
  if (sections == named_sections_.end()) return;
  for (const auto erased : sections->second) sections_.erase(erased);
  named_sections_.erase(sections);
}

std::string THyxInifiles::Text() const {
  std::string text(stored_text_.starts_with(kByteOrderMark) ? kByteOrderMark : "");
  for (const TSection& section : sections_) {
    for (const std::string& line : section.lines) text += line;
  }
  return text;
}

void THyxInifiles::UpdateFile() {
  std::string text = Text();
  if (text == stored_text_) return;
  StringToFile(path_, text);
  stored_text_ = std::move(text);
}

void ChangeIniFile(const std::string& path, const std::function<void(THyxInifiles&)>& change) {
  try {
    THyxInifiles ini(path);
    change(ini);
    if (ini.Text() == ini.stored_text_) return;
  } catch (const ESystemError&) {
    // On Windows the file is missing for a moment while a writer replaces it, though never under the lock.
  }
  const std::string lock_path = LockPathOf(path);
  const TLockFile lock = [&] {
    try {
      return TLockFile(lock_path, kLockTimeout, 5ms);
    } catch (const ESystemError& error) {
      throw EError(Format("Unable to change settings file %: %", path, error.what()));
    }
  }();
  if (!lock.IsHeld())
    throw EError(Format("Unable to change settings file %: its lock % is held by another", path, lock_path));
  // Read again: another writer may have changed the file since.
  THyxInifiles ini(path, THyxInifiles::TReading::UnderLock);
  change(ini);
  ini.UpdateFile();
}

bool IniFileExists(const std::string& path) {
  TReplacementWatch watch(path, std::chrono::steady_clock::now() + kReplacementTime);
  while (!FileExists(path)) {
    if (!watch.MayBeReplaced()) return false;
  }
  return true;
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
