#pragma once

#include <string>
#include <vector>

namespace zorv {

// The smallest QR code of error-correction level M that holds a text.
class TQrCode {
 public:
  // Raises for a text that no code can hold.
  explicit TQrCode(const std::string& text);

  // Modules on a side.
  int Size() const { return size_; }
  // All that lies outside the code is light.
  bool IsDark(int x, int y) const;

  // Black on white, with a border of two modules. Raises for an image too large to be of use.
  std::string ToPng(int module_pixels) const;

 private:
  int size_ = 0;
  std::vector<bool> dark_;
};

}  // namespace zorv
