#include "crypto/executable/properties.h"

#include "base/bytes.h"
#include "base/format.h"
#include "base/unicode.h"
#include "crypto/executable/pe_loader.h"

namespace zorv {
namespace {

constexpr uint32_t kVersionResourceType = 16;
constexpr uint32_t kSubfolderFlag = 0x80000000;
constexpr size_t kFolderHeaderSize = 16;
constexpr size_t kFolderEntrySize = 8;
constexpr uint32_t kMaxBlockSize = 0xFFFF;
constexpr size_t kBlockHeaderSize = 6;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kPrimaryLanguageMask = 0x3FF;

// By primary language number, from 1.
constexpr std::string_view kLanguages[] = {
    "Arabic",     "Bulgarian", "Catalan",  "Chinese",    "Czech",      "Danish",    "German",
    "Greek",      "English",   "Spanish",  "Finnish",    "French",     "Hebrew",    "Hungarian",
    "Icelandic",  "Italian",   "Japanese", "Korean",     "Dutch",      "Norwegian", "Polish",
    "Portuguese", "Romansh",   "Romanian", "Russian",    "Croatian",   "Slovak",    "Albanian",
    "Swedish",    "Thai",      "Turkish",  "Urdu",       "Indonesian", "Ukrainian", "Belarusian",
    "Slovenian",  "Estonian",  "Latvian",  "Lithuanian", "Tajik",      "Persian",   "Vietnamese"};

// Where a resource folder's entry leads: the one with that number, or else the first.
uint32_t FollowEntry(const TPeLoader& image, uint64_t folder, std::optional<uint32_t> wanted = {}) {
  const std::string header = image.ReadImage(folder, kFolderHeaderSize);
  TByteReader counts(header);
  const uint64_t named = counts.Seek(12).ReadLittleEndian<uint16_t>();
  const uint64_t numbered = counts.ReadLittleEndian<uint16_t>();
  const std::string entries =
      image.ReadImage(folder + kFolderHeaderSize, (named + numbered) * kFolderEntrySize);
  for (TByteReader reader(entries); !reader.AtEnd();) {
    const auto number = reader.ReadLittleEndian<uint32_t>();
    const auto target = reader.ReadLittleEndian<uint32_t>();
    if (!wanted || number == wanted) return target & ~kSubfolderFlag;
  }
  throw EPeCoffLoader("No such resource");
}

// Resources are filed by type, then name, then language.
std::string ReadVersionResource(const TPeLoader& image) {
  const uint64_t root = image.Directory(TPeLoader::kResourceDirectory).address;
  const uint32_t names = FollowEntry(image, root, kVersionResourceType);
  const uint32_t languages = FollowEntry(image, root + names);
  const std::string leaf = image.ReadImage(root + FollowEntry(image, root + languages), 8);
  TByteReader reader(leaf);
  const auto address = reader.ReadLittleEndian<uint32_t>();
  return image.ReadImage(address, std::min(reader.ReadLittleEndian<uint32_t>(), kMaxBlockSize));
}

// Up to a zero character or the end.
std::string ReadText(TByteReader& reader) {
  std::u16string text;
  while (reader.Remaining() >= sizeof(char16_t)) {
    const auto unit = reader.ReadLittleEndian<char16_t>();
    if (unit == 0) break;
    text += unit;
  }
  return Utf16ToUtf8(text);
}

void SkipPadding(TByteReader& reader) { reader.Skip(std::min(-reader.Position() % 4, reader.Remaining())); }

// A node of the version resource. Its body is the value, then the children, each aligned to 32 bits.
struct TVersionBlock {
  std::string key;
  uint16_t value_size = 0;
  std::string_view body;
};

std::vector<TVersionBlock> ReadBlocks(TByteReader list) {
  std::vector<TVersionBlock> blocks;
  for (SkipPadding(list); list.Remaining() >= kBlockHeaderSize; SkipPadding(list)) {
    const size_t size = TByteReader(list).ReadLittleEndian<uint16_t>();
    if (size < kBlockHeaderSize) break;
    TByteReader reader(list.Read(std::min(size, list.Remaining())));
    TVersionBlock& block = blocks.emplace_back();
    block.value_size = reader.Seek(2).ReadLittleEndian<uint16_t>();
    block.key = ReadText(reader.Seek(kBlockHeaderSize));
    SkipPadding(reader);
    block.body = reader.Rest();
  }
  return blocks;
}

std::string FileVersionOf(const TVersionBlock& root) {
  TByteReader reader(root.body);
  if (root.value_size == 0 || reader.ReadLittleEndian<uint32_t>() != kFixedInfoSignature) return "";
  const auto high = reader.Seek(8).ReadLittleEndian<uint32_t>();
  const auto low = reader.ReadLittleEndian<uint32_t>();
  return high || low ? Format("%.%.%.%", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF) : "";
}

// The key is the language and the code page, in four hexadecimal digits each.
void AddStringTable(TJsonObject& properties, const TVersionBlock& table) {
  if (table.key.size() != 8 || !IsHexDigits(table.key)) return;
  const uint32_t key = ParseInteger<uint32_t>(table.key, 16).value();
  if (const uint32_t code_page = key & 0xFFFF) properties.Set("CodePage", code_page);
  if (const uint32_t language = key >> 16) {
    properties.Set("Language", language);
    const uint32_t primary = language & kPrimaryLanguageMask;
    if (primary >= 1 && primary <= std::size(kLanguages))
      properties.Set("LanguageName", kLanguages[primary - 1]);
  }
  for (const TVersionBlock& text : ReadBlocks(TByteReader(table.body))) {
    TByteReader value(text.body);
    properties.Set(text.key, ReadText(value));
  }
}

TJsonObject ReadProperties(const std::string& path) {
  const TPeLoader image(TFile(path, TOpenMode::Read));
  const std::string resource = ReadVersionResource(image);
  const std::vector<TVersionBlock> roots = ReadBlocks(TByteReader(resource));
  if (roots.empty() || roots.front().key != "VS_VERSION_INFO") return {};
  const TVersionBlock& root = roots.front();

  TJsonObject properties{{"FullFileName", path},
                         {"FileSize", image.FileSize()},
                         {"FileVersionNum", FileVersionOf(root)},
                         {"IsWin64", image.Architecture() == "Amd64"},
                         {"Arch", image.Architecture()}};
  for (const TVersionBlock& child : ReadBlocks(TByteReader(root.body).Seek(root.value_size))) {
    if (child.key != "StringFileInfo") continue;
    for (const TVersionBlock& table : ReadBlocks(TByteReader(child.body))) AddStringTable(properties, table);
  }
  return properties;
}

}  // namespace

TJsonObject GetPeFileProperties(const std::string& path) {
  try {
    return ReadProperties(path);
  } catch (const EError&) {
    return {};
  }
}

}  // namespace zorv
