/*
 * Computes the client's answer to a Digest challenge and the proof to expect from the server in
 * return. AnswerDigestChallenge picks realm and nonce out of the challenge with DigestParameter,
 * hashes the login down to a session key, and derives both proofs from that key.
 */
#include "directory/ldap/sasl_digest.h"

#include "base/format.h"
#include "base/unicode.h"

namespace zorv {
namespace {

std::string Quoted(std::string_view text) {
  return '"' + ReplaceAll(ReplaceAll(text, "\\", "\\\\"), "\"", "\\\"") + '"';
}

// A text is hashed as ISO 8859-1 if that can hold it.
TSecret ForHashing(std::string_view text) {
  std::string latin;
  // One byte per character never exceeds the UTF-8 length, so latin does not reallocate and leave
  // part of a password in freed memory.
  latin.reserve(text.size());
  for (std::string_view rest = text; !rest.empty();) {
    const char32_t character = TakeCodePoint(rest);
    // One character above 0xFF makes the whole text be hashed as it came; the part converted so
    // far is wiped, as it may be a password.
    if (character > 0xFF) return Wipe(latin), TSecret(text);
    latin += static_cast<char>(character);
  }
  return TSecret(std::move(latin));
}

// Takes a value, and the comma after it.
std::string TakeValue(std::string_view& list) {
  std::string value;
  bool quoted = false;
  size_t i = 0;
  // A comma inside quotes belongs to the value: from "a,b",c this takes a,b and leaves c.
  for (; i < list.size() && (quoted || list[i] != ','); ++i) {
    if (list[i] == '"') {
      quoted = !quoted;
    } else if (quoted || !IsBlankOrControl(list[i])) {
      if (list[i] == '\\' && i + 1 < list.size()) ++i;
      value += list[i];
    }
  }
  list.remove_prefix(std::min(i + 1, list.size()));
  return value;
}

}  // namespace

std::optional<TDigestMechanism> TDigestMechanism::Of(TDigestAlgo algo) {
  switch (algo) {
    case daMD5_Sess: return TDigestMechanism{"DIGEST-MD5", THashKind::Md5};
    case daSHA256_Sess: return TDigestMechanism{"DIGEST-SHA-256", THashKind::Sha256};
    case daSHA512_256_Sess: return TDigestMechanism{"DIGEST-SHA-512-256", THashKind::Sha512_256};
    default: return std::nullopt;
  }
}

TDigestAnswer AnswerDigestChallenge(std::string_view challenge, THashKind hash, const TDigestLogin& login) {
  const std::string realm = DigestParameter(challenge, "realm").value_or("");
  const std::string nonce = DigestParameter(challenge, "nonce").value_or("");
  THasher hasher(hash);
  hasher.Update(ForHashing(login.user).Reveal()).Update(":").Update(ForHashing(realm).Reveal()).Update(":");
  // The session key starts from the raw digest, not from its hex form, hence Finish here and
  // FinishHex below.
  const TSecret secret(hasher.Update(ForHashing(login.password.Reveal()).Reveal()).Finish());
  const TSecret key(
      hasher.Update(secret.Reveal()).Update(Format(":%:%", nonce, login.client_nonce)).FinishHex());
  const auto proof = [&](std::string_view method) {
    const std::string target = HexDigest(hash, Format("%:%", method, login.digest_uri));
    // The count 00000001 marks the first use of the nonce, and must match the nc field sent below.
    return hasher.Update(key.Reveal())
        .Update(Format(":%:00000001:%:auth:%", nonce, login.client_nonce, target))
        .FinishHex();
  };
  // The charset is echoed just when the challenge has one. The server's proof differs from the
  // client's in its empty method.
  return {
      Format("%username=%,realm=%,nonce=%,nc=00000001,cnonce=%,digest-uri=%,response=%,qop=auth",
             DigestParameter(challenge, "charset") ? "charset=utf-8," : "", Quoted(login.user), Quoted(realm),
             Quoted(nonce), Quoted(login.client_nonce), Quoted(login.digest_uri), proof("AUTHENTICATE")),
      proof("")};
}

std::optional<std::string> DigestParameter(std::string_view list, std::string_view name) {
  while (Contains(list, "=")) {
    const auto [key, rest] = SplitOnce(list, "=");
    list = rest;
    // The value is taken off as a whole, so in realm="x=y",nonce=z the inner '=' starts no
    // parameter.
    std::string value = TakeValue(list);
    if (SameText(Trim(key), name)) return value;
  }
  return std::nullopt;
}

}  // namespace zorv
