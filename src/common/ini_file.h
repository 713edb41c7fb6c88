// Settings files: UTF-8, names without case, values trimmed, ";" comments on whole lines, no escapes.
// Of repeated sections and keys the first counts.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorv {

// Whether a text can stand on one line: it holds no line break and no zero byte.
bool IsOneLine(std::string_view text);

// Changes stay in memory; ChangeIniFile writes them, keeping every line that was not changed as it is.
class THyxInifiles {
 public:
  // A missing file reads as empty; one that cannot be read, or is no text, raises. A file that a writer is
  // replacing is waited for, briefly.
  explicit THyxInifiles(std::string path);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // The fallback also stands in for a value that does not read as the type.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback = {}) const;
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
  int64_t ReadInt64(std::string_view section, std::string_view key, int64_t fallback) const;
  double ReadFloat(std::string_view section, std::string_view key, double fallback) const;
  // "true", "1", "yes", "on" and "false", "0", "no", "off", in any case.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // A name or value that would read back as something else, such as one with a line break, raises. A value
  // loses its blanks at the edges, as a read would.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int64_t value);
  void WriteFloat(std::string_view section, std::string_view key, double value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void DeleteKey(std::string_view section, std::string_view key);
  void EraseSection(std::string_view section);

 private:
  friend void ChangeIniFile(const std::string& path, const std::function<void(THyxInifiles&)>& change);

  enum class TReading { BesideWriters, UnderLock };
  THyxInifiles(std::string path, TReading reading);

  std::string Text() const;
  // Replaces the file in one step, if anything has changed.
  void UpdateFile();

  using TLines = std::list<std::string>;  // each with its own line end

  struct TSection {
    std::optional<std::string> name;  // none for what precedes the first header
    TLines lines;                     // the header first
    // The lines that set each key, by its name in lower case; the first counts.
    std::unordered_map<std::string, std::vector<TLines::iterator>> keys;
  };

  const TSection* FindSection(std::string_view name) const;
  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
  TSection& EnsureSection(std::string_view name);
  TLines::iterator InsertLine(TSection& section, TLines::iterator position, std::string_view text);
  void AddSection(TSection section);
  static void IndexLine(TSection& section, TLines::iterator line);

  std::string path_;
  std::string stored_text_;
  std::string_view line_end_ = "\r\n";
  // Lists, so that the indexes stay valid while lines and sections come and go.
  std::list<TSection> sections_;
  std::unordered_map<std::string, std::vector<std::list<TSection>::iterator>> named_sections_;
};

// Reads the file, lets `change` change it and replaces it when it did, while the other writers of the file,
// in this process or another, wait; readers never wait for them, but for a moment for a file that they find
// missing while it is being replaced. The lock lies on "<path>.lock", which is there only while a writer
// needs it. It raises after some seconds of waiting, during which the host's other threads may run, or at
// once, with the system's reason, when the lock file cannot be made or opened.
// `change` runs once without the lock, and when it changed something, once more under the lock, on the file
// as it is then; so it must do the same to the same file, and only to the ini object. A change that leaves
// the file as it is takes no lock, and needs no right to write.
void ChangeIniFile(const std::string& path, const std::function<void(THyxInifiles&)>& change);

// Whether the file is there, looking again for a moment while a writer may be replacing it.
bool IniFileExists(const std::string& path);

bool IniReadBool(const std::string& path, std::string_view section, std::string_view key, bool fallback);
std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view fallback = {});

// These write unless the value is what a read with that fallback gives, and tell whether they did. A text is
// compared without its blanks at the edges, as it would read back.
bool IniWriteStringIfChanged(THyxInifiles& ini, std::string_view section, std::string_view key,
                             std::string_view value, std::string_view fallback = {});
bool IniWriteIntegerIfChanged(THyxInifiles& ini, std::string_view section, std::string_view key,
                              int32_t value, int32_t fallback);
bool IniWriteBoolIfChanged(THyxInifiles& ini, std::string_view section, std::string_view key, bool value,
                           bool fallback);

}  // namespace zorv
