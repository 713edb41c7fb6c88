#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/progress_meter.h"
#include "net/http_message.h"
#include "platform/files.h"

namespace zorv {

// A request's body made of texts and files. The files are read while it is sent, one at a time.
class TUploadBody : public IHttpBody {
 public:
  explicit TUploadBody(TProgressMeter meter) : meter_(std::move(meter)) {}

  void AddText(std::string text);
  // Raises ESystemError for a file that cannot be opened.
  void AddFile(std::string path);

  int64_t Size() override { return size_; }
  void Rewind() override;
  size_t Read(std::span<char> buffer) override;

 private:
  struct TPiece {
    std::string text;  // or the file's path
    int64_t size;
    bool is_file;
  };

  size_t ReadPiece(const TPiece& piece, std::span<char> buffer);

  TProgressMeter meter_;
  std::vector<TPiece> pieces_;
  int64_t size_ = 0;
  size_t current_ = 0;
  int64_t position_ = 0;  // in the current piece
  std::optional<TFile> file_;
};

struct TFormFile {
  std::string field;
  std::string path;
};

// Makes the body a multipart form of these files, and gives its content type.
std::string AddMultipartForm(TUploadBody& body, const std::vector<TFormFile>& files);

}  // namespace zorv
