/*
 * Encodes a text as a QR code, keeps its modules row by row and draws them as a PNG. ToPng builds
 * the raw image lines by asking IsDark about each pixel, and BilevelPng compresses them and wraps
 * them in chunks. The border comes from asking for coordinates outside the code.
 */
#include "crypto/qr_code.h"

#include <qrcodegen/qrcodegen.hpp>
#include <zlib.h>

#include "base/bytes.h"
#include "base/format.h"

namespace zorv {
namespace {

constexpr int kBorderModules = 2;
constexpr int kMaxImageSide = 32768;  // 128 MB before compression

// The length counts the content alone, but the checksum covers the type too: IEND has length 0 and
// a checksum over its four letters.
void AppendChunk(std::string& png, std::string_view type, std::string_view content) {
  const std::string body = std::string(type).append(content);
  AppendBigEndian(png, static_cast<uint32_t>(content.size()));
  png += body;
  AppendBigEndian(png, static_cast<uint32_t>(crc32(0, UnsignedData(body), static_cast<uInt>(body.size()))));
}

// A square of one bit a pixel, in shades of grey. Each line starts with its filter byte.
std::string BilevelPng(int side, std::string_view lines) {
  std::string header;
  AppendBigEndian<int32_t>(header, side);
  AppendBigEndian<int32_t>(header, side);
  header.append("\1\0\0\0\0", 5);

  uLongf size = compressBound(lines.size());
  std::string packed(size, '\0');
  if (compress(UnsignedBuffer(packed), &size, UnsignedData(lines), lines.size()) != Z_OK)
    throw std::bad_alloc();
  packed.resize(size);

  std::string png = "\x89PNG\r\n\x1A\n";
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", "");
  return png;
}

}  // namespace

TQrCode::TQrCode(const std::string& text) {
  using qrcodegen::QrCode;
  const QrCode code =
      QrCode::encodeSegments(qrcodegen::QrSegment::makeSegments(text.c_str()), QrCode::Ecc::MEDIUM,
                             QrCode::MIN_VERSION, QrCode::MAX_VERSION, /*mask=*/-1, /*boostEcl=*/false);
  size_ = code.getSize();
  for (int y = 0; y < size_; ++y) {
    for (int x = 0; x < size_; ++x) dark_.push_back(code.getModule(x, y));
  }
}

bool TQrCode::IsDark(int x, int y) const {
  // The bounds come first: with 21 modules, x = -1 and y = 1 would otherwise give index 20, the
  // end of row 0.
  return x >= 0 && x < size_ && y >= 0 && y < size_ && dark_[y * size_ + x];
}

std::string TQrCode::ToPng(int module_pixels) const {
  const int modules = size_ + 2 * kBorderModules;
  // The smallest code has 21 modules, 25 with the border, so each may take up to 32768 / 25 = 1310
  // pixels.
  const int max_pixels = kMaxImageSide / modules;
  if (module_pixels < 1 || module_pixels > max_pixels) {
    throw EError(
        Format("The size is %, but must be from 1 to % for this QR code", module_pixels, max_pixels));
  }
  const int side = modules * module_pixels;
  std::string lines;
  for (int y = -kBorderModules; y < size_ + kBorderModules; ++y) {
    // For a side of 100 this is 1 + 13 bytes; the leading zero selects no filter.
    std::string line(1 + (side + 7) / 8, '\0');
    for (int pixel = 0; pixel < side; ++pixel) {
      // A set bit is white, and the leftmost pixel is the highest bit: a light pixel 10 sets 0x20
      // in byte 2.
      if (!IsDark(pixel / module_pixels - kBorderModules, y))
        UnsignedBuffer(line)[1 + pixel / 8] |= 0x80 >> pixel % 8;
    }
    for (int i = 0; i < module_pixels; ++i) lines += line;
  }
  return BilevelPng(side, lines);
}

}  // namespace zorv
