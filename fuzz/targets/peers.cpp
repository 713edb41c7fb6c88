#include "base/text.h"
#include "download/peers/direct_address.h"
#include "download/peers/peer_crypt.h"
#include "net/http_server_message.h"
#include "target.h"

namespace zorv {

// As a stranger's datagram, and as the message of one who has the secret: no mutation gets past the cipher.
ZORV_FUZZ(peer_frame) {
  static const THttpPeerCrypt crypt(TSecret("secret"));
  crypt.MessageDecrypt(input);
  const std::string frame = crypt.MessageEncrypt(THttpPeerCacheMessage::FromBytes(input));
  TPeerCacheMessageToText(crypt.MessageDecrypt(frame).message);
}

// The bearer as a stranger's, and its parameters as the options that one with the secret sealed.
ZORV_FUZZ(peer_request) {
  static const THttpPeerCrypt crypt(TSecret("secret"));
  const std::optional<THttpServerRequest> request = THttpServerRequest::Parse(input);
  if (!request) return;
  crypt.BearerDecode(request->BearerToken());
  DirectOptionsOf(crypt, request->BearerToken());
  const std::string_view parameters = SplitOnce(request->BearerToken(), "?").second;
  DirectOptionsOf(crypt, crypt.BearerEncode({.kind = pcfBearerDirect}, parameters));
  DecodeDirectUri(request->url);

  struct TNothingYet : IHttpContent {
    size_t Read(int64_t, std::span<char>) override { return 0; }
  };
  const THttpTransmission range(*request, {.content = std::make_shared<TNothingYet>(), .size = 1000});
}

}  // namespace zorv
