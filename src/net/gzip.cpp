#include "net/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include "base/bytes.h"
#include "base/owners.h"
#include "net/errors.h"

namespace zorv {

std::string Gunzip(std::string_view packed, size_t limit) {
  constexpr int kGzipWindow = MAX_WBITS + 16;
  z_stream stream{.next_in = UnsignedData(packed), .avail_in = static_cast<uInt>(packed.size())};
  if (inflateInit2(&stream, kGzipWindow) != Z_OK) throw std::bad_alloc();
  const TScopeExit end([&] { inflateEnd(&stream); });

  std::string content;
  std::string piece(64 << 10, '\0');
  for (;;) {
    stream.next_out = UnsignedBuffer(piece);
    stream.avail_out = static_cast<uInt>(piece.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) throw EHttpSocket("The compressed answer is damaged");
    content.append(piece, 0, piece.size() - stream.avail_out);
    if (content.size() > limit) throw EHttpSocket("The compressed answer is too large");
    if (result != Z_STREAM_END) continue;
    if (stream.avail_in == 0) return content;
    inflateReset(&stream);  // another member follows
  }
}

}  // namespace zorv
