/*
 * Gives the native tests a scratch folder, JSON literals, readable values in failure messages and
 * a comparison of folder listings.
 */
#include "native/testing.h"

#include <random>
#include <tuple>

#include "base/format.h"
#include "base/json_text.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {

TScratchFolder::TScratchFolder()
    : path_(AbsolutePath(JoinPath({testing::TempDir(), Format("zorv-tést-%", std::random_device()())}))) {
  // A folder that exists already belongs to something else. Throwing here also means that the
  // destructor never runs, so that folder is not removed.
  if (!CreateFolder(path_)) throw EError(path_ + " exists");
}

TScratchFolder::~TScratchFolder() { RemoveTree(path_); }

std::string TScratchFolder::operator/(std::string_view name) const {
  return JoinPath({path_, WithNativeSeparators(name)});
}

std::string TScratchFolder::Write(std::string_view name, std::string_view content) const {
  const std::string path = *this / name;
  // For "a/b.txt" this makes "a" before the file is opened.
  EnsureFolder(std::string(ParentPath(path)));
  TFile(path, TOpenMode::Overwrite).Write(content);
  return path;
}

TJson operator""_json(const char* text, size_t size) { return ParseJson({text, size}); }

// GoogleTest finds these overloads through the namespace of the argument's type, so they have to
// stay in it.
void PrintTo(const TJson& value, std::ostream* out) { *out << JsonToText(value); }
void PrintTo(TDateTime time, std::ostream* out) { *out << time.IsoText(); }

void ExpectSameEntries(const std::vector<TFolderEntry>& listed, const std::vector<TFolderEntry>& expected) {
  // Returns on a mismatch, which keeps the index below within both lists.
  ASSERT_EQ(listed.size(), expected.size());
  for (size_t index = 0; index < listed.size(); ++index) {
    const TFolderEntry &entry = listed[index], &other = expected[index];
    EXPECT_EQ(std::tie(entry.name, entry.status.kind, entry.status.size, entry.status.modified),
              std::tie(other.name, other.status.kind, other.status.size, other.status.modified));
  }
}

}  // namespace zorv
