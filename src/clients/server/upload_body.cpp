#include "clients/server/upload_body.h"

#include "base/encoding.h"
#include "base/format.h"
#include "base/text.h"
#include "crypto/random.h"
#include "platform/paths.h"

namespace zorv {
namespace {

// As browsers write the names in a form.
std::string Quoted(std::string_view name) {
  return Format("\"%\"", ReplaceAll(ReplaceAll(ReplaceAll(name, "\"", "%22"), "\r", "%0D"), "\n", "%0A"));
}

}  // namespace

void TUploadBody::AddText(std::string text) {
  const int64_t size = std::ssize(text);
  pieces_.push_back({std::move(text), size, false});
  size_ += size;
}

void TUploadBody::AddFile(std::string path) {
  const int64_t size = TFile(path, TOpenMode::Read).Size();
  if (size > 0) pieces_.push_back({std::move(path), size, true});
  size_ += size;
}

void TUploadBody::Rewind() {
  current_ = 0;
  position_ = 0;
  file_.reset();
  meter_.Start(0, size_);
}

size_t TUploadBody::Read(std::span<char> buffer) {
  if (current_ == pieces_.size()) return 0;
  const TPiece& piece = pieces_[current_];
  const int64_t wanted = std::min<int64_t>(std::ssize(buffer), piece.size - position_);
  const size_t count = ReadPiece(piece, buffer.first(static_cast<size_t>(wanted)));
  position_ += static_cast<int64_t>(count);
  meter_.Advance(static_cast<int64_t>(count));
  if (position_ == piece.size) {
    position_ = 0;
    file_.reset();
    if (++current_ == pieces_.size()) meter_.End();
  }
  return count;
}

size_t TUploadBody::ReadPiece(const TPiece& piece, std::span<char> buffer) {
  if (!piece.is_file) return piece.text.copy(buffer.data(), buffer.size(), static_cast<size_t>(position_));
  if (!file_) file_.emplace(piece.text, TOpenMode::Read);
  return file_->Read(buffer);
}

std::string AddMultipartForm(TUploadBody& body, const std::vector<TFormFile>& files) {
  const std::string boundary = ToHex(RandomBytes(20));
  for (const auto& [field, path] : files) {
    body.AddText(
        Format("--%\r\nContent-Disposition: form-data; name=%; filename=%\r\nContent-Type: "
               "application/octet-stream\r\n\r\n",
               boundary, Quoted(field), Quoted(FileName(path))));
    body.AddFile(path);
    body.AddText("\r\n");
  }
  body.AddText(Format("--%--\r\n", boundary));
  return "multipart/form-data; boundary=" + boundary;
}

}  // namespace zorv
