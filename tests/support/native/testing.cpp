#include "native/testing.h"

#include <random>

#include "base/format.h"
#include "base/json_text.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {

TScratchFolder::TScratchFolder()
    : path_(AbsolutePath(JoinPath({testing::TempDir(), Format("zorv-tést-%", std::random_device()())}))) {
  if (!CreateFolder(path_)) throw EError(path_ + " exists");
}

TScratchFolder::~TScratchFolder() { RemoveTree(path_); }

std::string TScratchFolder::operator/(std::string_view name) const {
  return JoinPath({path_, WithNativeSeparators(name)});
}

std::string TScratchFolder::Write(std::string_view name, std::string_view content) const {
  const std::string path = *this / name;
  EnsureFolder(std::string(ParentPath(path)));
  TFile(path, TOpenMode::Overwrite).Write(content);
  return path;
}

TJson operator""_json(const char* text, size_t size) { return ParseJson({text, size}); }

void PrintTo(const TJson& value, std::ostream* out) { *out << JsonToText(value); }
void PrintTo(TDateTime time, std::ostream* out) { *out << time.IsoText(); }

}  // namespace zorv
