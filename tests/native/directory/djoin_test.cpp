#include "directory/djoin/djoin.h"

#include "base/bytes.h"
#include "base/encoding.h"
#include "native/testing.h"

namespace zorv {
namespace {

std::string Dwords(std::initializer_list<size_t> numbers) {
  std::string bytes;
  for (const size_t number : numbers) AppendLittleEndian(bytes, static_cast<uint32_t>(number));
  return bytes;
}

std::string Padded(const std::string& bytes) { return bytes + std::string((4 - bytes.size() % 4) % 4, '\0'); }
std::string Array(const std::string& bytes) { return Dwords({bytes.size()}) + Padded(bytes); }

std::string Wide(std::u16string text) {
  text += u'\0';
  return Dwords({text.size(), 0, text.size()}) +
         Padded(std::string(ViewOfBytes(text.data(), 2 * text.size())));
}

std::string Serialized(const std::string& body) {
  return Dwords({0x081001, 0xCCCCCCCC, body.size(), 0}) + body;
}

std::string Provision(size_t format, const std::string& blob, size_t blobs = 1) {
  return Serialized(Dwords({1, 1, blobs, 1, 1, format, blob.size(), 1}) + Array(blob));
}

// With a machine name, a password and a SID.
std::string Account(size_t sid_count) {
  return Provision(
      1, Serialized(Dwords({0, 1, 1}) + std::string(44, '\0') + Dwords({1}) + std::string(52, '\0') +
                    Wide(u" PC ") + Wide(u" \xD800\t") + Dwords({sid_count, 0x0101, 0x05000000, 18})));
}

std::string Policy(size_t data_size) {
  const std::string part =
      Serialized(Dwords({1, 1, 1, 0, 0, 1, 1, 0, 1, 1}) + Wide(u"source") +
                 Dwords({1, 1, 1, 3, data_size, 1}) + Wide(u"key") + Wide(u"name") + Array("abc"));
  const std::string parts =
      Serialized(Dwords({1, 1, 1, 0, 0, 1}) + FromHex("2a60fb68090cce48b75f07b7bd58f7ec").value() +
                 Dwords({0, part.size(), 1, 0, 0}) + Array(part));
  return Provision(2, Serialized(Dwords({1, 0, 0, 0, 0, 0, 0, parts.size(), 1, 0, 0, 0}) + Array(parts)));
}

TEST(DJoin, KeepsThePasswordWholeAndReadsPolicies) {
  const TDJoin join = TDJoin::LoadFromBase64(ToBase64(Account(1)));
  EXPECT_THAT(
      (TStrings{join.machine_name, ToHex(join.machine_password.Reveal()), join.domain_sid, join.domain_guid}),
      ElementsAre("PC", "200000d80900", "S-1-5-18", ""));
  const TGroupPolicy policy = TDJoin::ParseNdr(Policy(3)).policies.at(0);
  const TRegistryValue& value = policy.values.at(0);
  EXPECT_THAT((TStrings{policy.source, value.key_name, value.value_name, value.data}),
              ElementsAre("source", "key", "name", "abc"));
}

TEST(DJoin, RefusesWhatDoesNotDecode) {
  EXPECT_EQ(ERROR_OF(TDJoin::ParseNdr(Account(300))), "Invalid SID of 300 sub-authorities");
  EXPECT_EQ(ERROR_OF(TDJoin::ParseNdr(Account(0))), "Invalid SID of 0 sub-authorities");
  EXPECT_EQ(ERROR_OF(TDJoin::ParseNdr(Policy(4))), "Expected GPO data size and actual size differs: 4 - 3");
  EXPECT_EQ(ERROR_OF(TDJoin::ParseNdr(Provision(1, "", 2))),
            "Expected array count and actual count differs: 2 - 1");
  EXPECT_EQ(ERROR_OF(TDJoin::ParseNdr(Provision(1, std::string(16, 'x')))),
            "Invalid Custom NDR Header at 0x34");
  EXPECT_EQ(ERROR_OF(TDJoin::ParseNdr(Serialized(Dwords({1, 1, ~0U, 1, ~0U})))), "NDR context out of bounds");
  EXPECT_THAT(ERROR_OF(TDJoin::LoadFromBase64(ToBase64(Account(1)) + "\r\n\r\n")), HasSubstr("not Base64"));
  const TScratchFolder folder;
  EXPECT_THAT(ERROR_OF(TDJoin::LoadFromFile(folder.Write("short", "\xFF\xFE"))), HasSubstr("too short"));
  EXPECT_THROW(TDJoin::LoadFromFile(folder / "missing"), EError);
}

}  // namespace
}  // namespace zorv
