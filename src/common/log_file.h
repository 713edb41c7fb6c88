#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace zorv {

struct TLogRotation {
  int64_t size = 4096 * 1024;
  int count = 5;
};

// A file of lines that several processes may append to. Nothing is buffered, so nothing needs flushing.
// A full "name.log" moves into "name.1.zip", and older archives move up until they drop out.
class TLogFile {
 public:
  TLogFile(std::string path, TLogRotation rotation) : path_(std::move(path)), rotation_(rotation) {}

  // A line that cannot be written is dropped; the next one tries again.
  void Append(std::string_view line);

 private:
  void Open();
  void Rotate() const;

  std::string path_;
  TLogRotation rotation_;
  std::optional<TFile> file_;
};

}  // namespace zorv
