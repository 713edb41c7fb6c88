/*
 * Draws random bytes from OpenSSL and turns them into passwords, identifiers and UUIDs. Texts come
 * from RandomText, which maps each byte to one place of an alphabet. When the generator fails, all
 * of them raise.
 */
#include "crypto/random.h"

#include <openssl/rand.h>

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/text.h"
#include "crypto/openssl.h"

namespace zorv {
namespace {

// Their sizes divide 256, so that every place is equally likely.
constexpr std::string_view kPasswordCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGH[JKLMN0PQRSTUVWXYZ0123456789"
    ":bcd.fgh(jklmn)pqrst?vwx_z+BCD%FGH!JKLMN/PQRST@VWX#Z$.:()?%!,;*/]#";
// Letters and the underscore stand here twice and digits once, so a given letter is twice as
// likely as a given digit.
constexpr std::string_view kIdentifierCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
static_assert(kPasswordCharacters.size() == 128 && kIdentifierCharacters.size() == 64);

std::string RandomText(size_t length, std::string_view characters) {
  std::string text = RandomBytes(length);
  // Byte 200 in an alphabet of 64 gives place 8.
  for (char& c : text) c = characters[static_cast<unsigned char>(c) % characters.size()];
  return text;
}

bool IsMixed(std::string_view password) {
  return std::ranges::any_of(password, IsLower) && std::ranges::any_of(password, IsUpper) &&
         !std::ranges::all_of(password, IsLetterOrDigit);
}

}  // namespace

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  CheckOpenSsl(RAND_bytes(UnsignedBuffer(bytes), OpenSslSize(count)), "The random generator failed");
  return bytes;
}

std::string RandomPassword(size_t length) {
  while (true) {
    std::string password = RandomText(length, kPasswordCharacters);
    // A mixed password needs three kinds of character, so below length 3 the loop would never end
    // without the first test.
    if (length <= 4 || IsMixed(password)) return password;
  }
}

std::string RandomIdentifier(size_t length) { return RandomText(length, kIdentifierCharacters); }

std::string RandomUuid() {
  std::string bytes = RandomBytes(16);
  // The upper half of byte 6 holds the version, 4: 0xFF becomes 0x4F.
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
  std::string text = ToHex(bytes);
  // The order must ascend, as each position counts the dashes already put in.
  for (const size_t position : {8, 13, 18, 23}) text.insert(position, 1, '-');
  return text;
}

}  // namespace zorv
