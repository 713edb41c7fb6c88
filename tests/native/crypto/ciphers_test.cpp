#include "base/encoding.h"
#include "common/slot_ring.h"
#include "crypto/aes_gcm.h"
#include "crypto/data_protection.h"
#include "crypto/digest.h"
#include "native/environment.h"
#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

TEST(Digest, GivesThePublishedValues) {
  const std::pair<THashKind, const char*> cases[] = {{THashKind::Md5, "900150983cd24fb0"},
                                                     {THashKind::Sha1, "a9993e364706816a"},
                                                     {THashKind::Sha256, "ba7816bf8f01cfea"},
                                                     {THashKind::Sha384, "cb00753f45a35e8b"},
                                                     {THashKind::Sha512, "ddaf35a193617aba"}};
  for (const auto& [kind, start] : cases) {
    THasher hasher(kind);
    EXPECT_THAT(hasher.Update("a").Update("bc").FinishHex(), StartsWith(start));
    EXPECT_EQ(hasher.Update("abc").Finish(), Digest(kind, "abc"));
  }
  EXPECT_THAT(ToHex(Hmac(THashKind::Sha256, "Jefe", "what do ya want for nothing?")),
              StartsWith("5bdcc146bf60"));
  EXPECT_THAT(ToHex(Hmac(THashKind::Sha256, {}, {})), StartsWith("b613679a0814"));

  const TScratchFolder folder;
  EXPECT_EQ(FileHexDigest(THashKind::Sha1, folder.Write("million", std::string(1000000, 'a'))),
            "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// A copy onto a full volume reads no more of its source than the ring holds, rather than all of it.
TEST(PouredHexDigest, StopsReadingAtTheFirstFailureOfATaker) {
  const TScratchFolder folder;
  TFile source(folder.Write("source", ""), TOpenMode::Update);
  source.Resize(int64_t{256} << 20);
  int64_t given = 0;
  TSlotTakerFunction counted([&](int64_t, std::string_view bytes) { given += std::ssize(bytes); });
  TSlotTakerFunction full([](int64_t, std::string_view) { throw EError("no space left"); });
  EXPECT_EQ(ERROR_OF(PouredHexDigest(THashKind::Sha256, source, {&counted, &full})), "no space left");
  EXPECT_LE(given, TSlotRing::kMaxCapacity + 2 * TSlotRing::kMaxSlotSize);
}

TEST(AesGcm, MatchesThePublishedVectorWithAShortIvAndRefusesAnyChange) {
  const TAesGcm cipher(TSecret(*FromHex("feffe9928665731c6d6a8f9467308308")));
  const std::string iv = *FromHex("cafebabefacedbad");
  const std::string associated = *FromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  const std::string clear = *FromHex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
  std::string data = cipher.Encrypt(iv, clear, associated);
  EXPECT_EQ(ToHex(data.substr(clear.size())), "3612d2e79e3b0785561be14aaca2fccb");
  EXPECT_EQ(cipher.Decrypt(iv, data, associated), clear);
  EXPECT_FALSE(cipher.Decrypt(iv, data));
  EXPECT_FALSE(cipher.Decrypt(iv, "short", associated));
  data[3] ^= 1;
  EXPECT_FALSE(cipher.Decrypt(iv, data, associated));
}

TEST(DataProtection, NeedsTheSameApplicationSecret) {
  const TScratchFolder folder;
  const TScopedVariable key_folder("XDG_CONFIG_HOME", folder.Path());

  const std::string data = ProtectForCurrentUser("the password", "application");
  ProtectForCurrentUser("a later one", "application");
  EXPECT_FALSE(Contains(data, "the password"));
  EXPECT_EQ(UnprotectForCurrentUser(data, "application").Reveal(), "the password");
  EXPECT_THAT(ERROR_OF(UnprotectForCurrentUser(data, "other")), StartsWith("Unable to read protected data"));
  EXPECT_THAT(ERROR_OF(UnprotectForCurrentUser("x", "application")), StartsWith("Unable to read protected"));
  EXPECT_EQ(TProtectedSecret(TSecret("token")).Reveal().Reveal(), "token");
}

}  // namespace
}  // namespace zorv
