// What every native test includes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace zorv {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// The message of the error that a statement raises: EXPECT_EQ(ERROR_OF(Parse("x")), "Invalid x").
#define ERROR_OF(...) ErrorOf([&] { (void)(__VA_ARGS__); })

template <class Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(no error)";
}

// A new folder, with a name outside ASCII, that is removed with all it holds.
class TScratchFolder {
 public:
  TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  ~TScratchFolder();

  const std::string& Path() const { return path_; }
  // The path of a name inside, which may have "/" in it.
  std::string operator/(std::string_view name) const;
  // Writes a file, creating its folders, and gives its path.
  std::string Write(std::string_view name, std::string_view content) const;

 private:
  std::string path_;
};

struct TFolderEntry;

// Both list the same names, with the same kinds, sizes and dates, in the same order.
void ExpectSameEntries(const std::vector<TFolderEntry>& listed, const std::vector<TFolderEntry>& expected);

TJson operator""_json(const char* text, size_t size);

void PrintTo(const TJson& value, std::ostream* out);
void PrintTo(TDateTime time, std::ostream* out);

}  // namespace zorv
