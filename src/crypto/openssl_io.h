// For the files that call OpenSSL: data in and out through memory, never through a FILE* or the terminal.
#pragma once

#include <openssl/bio.h>
#include <openssl/err.h>

#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/owners.h"
#include "crypto/openssl.h"

namespace zorv {

using TBio = TOwned<BIO, BIO_free>;

// The bytes must outlive the result.
inline TBio BioOver(std::string_view bytes) {
  return TBio(CheckOpenSsl(BIO_new_mem_buf(bytes.empty() ? "" : bytes.data(), OpenSslSize(bytes.size())),
                           "Unable to read data"));
}

// What `write` puts into the BIO that it is given; it answers as OpenSSL does. The BIO is wiped afterwards.
template <class Writer>
std::string CaptureBio(Writer write) {
  const TBio bio(CheckOpenSsl(BIO_new(BIO_s_mem()), "Unable to write data"));
  CheckOpenSsl(write(bio.get()), "Unable to write data");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(ViewOfBytes(data, static_cast<size_t>(size)));
}

// The password callback of every PEM reader: without one OpenSSL asks on the terminal.
// `password` points to a std::string_view, or is null.
inline int GivePassword(char* buffer, int size, int /*for_writing*/, void* password) {
  const auto* text = static_cast<const std::string_view*>(password);
  if (!text || text->size() > static_cast<size_t>(size)) return -1;
  return static_cast<int>(text->copy(buffer, text->size()));
}

// For scopes in which a failure is an answer: left in the queue, it would trouble the thread's next TLS call.
inline auto DiscardOpenSslErrors() {
  return TScopeExit([] { ERR_clear_error(); });
}

}  // namespace zorv
