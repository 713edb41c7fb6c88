#include "crypto/executable/stuffing.h"

#include "base/bytes.h"
#include "base/format.h"
#include "base/text.h"
#include "crypto/executable/dummy_certificate.h"
#include "crypto/executable/pe_loader.h"

namespace zorv {
namespace {

constexpr int64_t kMinFileSize = 1024;
constexpr uint64_t kCopyBlockSize = 1 << 20;
constexpr size_t kTableHeaderSize = 8;
constexpr size_t kTableAlignment = 8;
constexpr uint16_t kTableRevision = 0x0200;
constexpr uint16_t kSignedDataType = 2;
constexpr size_t kMinSignatureSize = 4000;
// These keep every length that grows within 16 bits.
constexpr size_t kMaxTextSize = 60000;
constexpr size_t kMaxSignatureAndTextSize = 64000;

template <class... Arguments>
[[noreturn]] void Refuse(std::string_view format, const Arguments&... arguments) {
  throw EStuffExe(Format(format, arguments...));
}

TPeLoader OpenExecutable(const std::string& path) {
  TFile file(path, TOpenMode::Read);
  if (file.Size() < kMinFileSize) Refuse("% read error", path);
  try {
    return TPeLoader(std::move(file));
  } catch (const EPeCoffLoader& error) {
    throw EStuffExe(error.what());
  }
}

std::string TableHeader(size_t table_size) {
  std::string header;
  AppendLittleEndian(header, static_cast<uint32_t>(table_size));
  AppendLittleEndian(header, kTableRevision);
  AppendLittleEndian(header, kSignedDataType);
  return header;
}

// The PKCS#7 data of the certificate table, with its padding.
std::string ReadSignature(const TPeLoader& image, const std::string& path) {
  const TPeDirectory table = image.Directory(TPeLoader::kSecurityDirectory);
  if (table.address == 0 || table.size == 0) throw EUnsignedExe(Format("% has no signature", path));
  if (uint64_t{table.address} + table.size != image.FileSize())
    Refuse("% should end with a certificate", path);
  try {
    if (table.size < kTableHeaderSize ||
        image.ReadAt(table.address, kTableHeaderSize) != TableHeader(table.size)) {
      Refuse("% unsupported signature", path);
    }
    return image.ReadAt(uint64_t{table.address} + kTableHeaderSize, table.size - kTableHeaderSize);
  } catch (const ETruncatedData&) {
    Refuse("% certificate reading", path);
  }
}

// Steps through the DER of a signature, and notes the lengths that enclose the certificates.
class TSignatureWalk {
 public:
  TSignatureWalk(std::string_view signature, std::string_view path) : reader_(signature), path_(path) {}

  size_t Position() const { return reader_.Position(); }
  size_t Remaining() const { return reader_.Remaining(); }
  const std::vector<size_t>& EnclosingLengths() const { return enclosing_lengths_; }

  // Stops at the content, and gives its size.
  size_t Enter(uint8_t tag, std::string_view name) {
    ExpectTag(tag, name);
    if (reader_.ReadByte() != 0x82) Refuse("Wrong fixme in %", path_);
    enclosing_lengths_.push_back(Position());
    return reader_.ReadBigEndian<uint16_t>();
  }

  void SkipContent(size_t size) { reader_.Skip(size); }

  void Skip(uint8_t tag, std::string_view name) {
    ExpectTag(tag, name);
    const uint8_t form = reader_.ReadByte();
    if (form == 0x80 || form > 0x82) Refuse("Wrong cert ending in %", path_);
    SkipContent(form == 0x82 ? reader_.ReadBigEndian<uint16_t>() : form == 0x81 ? reader_.ReadByte() : form);
  }

 private:
  void ExpectTag(uint8_t tag, std::string_view name) {
    if (const uint8_t found = reader_.ReadByte(); found != tag)
      Refuse("Parsing %: % instead of %", name, found, tag);
  }

  TByteReader reader_;
  std::string_view path_;
  std::vector<size_t> enclosing_lengths_;
};

size_t WalkToEndOfCertificates(TSignatureWalk& walk, std::string_view path) try {
  if (const size_t size = walk.Enter(0x30, "SEQ"); size > walk.Remaining())
    Refuse("Truncated signature in %", path);
  walk.Skip(0x06, "OID");
  walk.Enter(0xA0, "ARR");
  walk.Enter(0x30, "PKCS#7");
  walk.Skip(0x02, "Version");
  walk.Skip(0x31, "Digest");
  walk.Skip(0x30, "Context");
  walk.SkipContent(walk.Enter(0xA0, "Certs"));
  const size_t end = walk.Position();
  walk.Skip(0x31, "\nSignerInfo");
  return end;
} catch (const ETruncatedData&) {
  Refuse("Wrong cert ending in %", path);
}

std::string WithCertificateAdded(std::string signature, std::string_view certificate, std::string_view path) {
  TSignatureWalk walk(signature, path);
  const size_t end = WalkToEndOfCertificates(walk, path);
  for (const size_t position : walk.EnclosingLengths()) {
    const size_t size = TByteReader(signature).Seek(position).ReadBigEndian<uint16_t>() + certificate.size();
    if (!std::in_range<uint16_t>(size)) Refuse("Truncated signature in %", path);
    std::string length;
    AppendBigEndian(length, static_cast<uint16_t>(size));
    signature.replace(position, length.size(), length);
  }
  signature.insert(end, certificate);
  return signature;
}

void WriteWithSignature(const TPeLoader& image, std::string signature, const std::string& path) {
  signature.append(-signature.size() % kTableAlignment, '\0');
  const std::string header = TableHeader(kTableHeaderSize + signature.size());
  const TPeDirectory table = image.Directory(TPeLoader::kSecurityDirectory);

  TFileReplacement copy(path);
  for (uint64_t offset = 0; offset < table.address; offset += kCopyBlockSize) {
    copy.File().Write(image.ReadAt(offset, std::min(kCopyBlockSize, table.address - offset)));
  }
  copy.File().Write(header + signature);
  // The directory repeats the table's size, after its address.
  copy.File().Seek(static_cast<int64_t>(table.entry_offset + sizeof table.address));
  copy.File().Write(header.substr(0, sizeof table.size));
  copy.Commit();
}

}  // namespace

void StuffExeCertificate(const std::string& main_file, const std::string& new_file, std::string_view text) {
  const auto refuse_size = [&] {
    Refuse("Too much data (%) to Stuff within %", SizeToText(std::ssize(text)), main_file);
  };
  if (main_file == new_file || IsSameFile(main_file, new_file)) Refuse("MainFile=NewFile=%", main_file);
  if (text.empty()) Refuse("Nothing to Stuff in %", main_file);
  if (text.size() > kMaxTextSize) refuse_size();
  if (UpToZero(text) != text) Refuse("Stuff should be pure Text for %", main_file);

  const TPeLoader image = OpenExecutable(main_file);
  const std::string signature = ReadSignature(image, main_file);
  if (signature.size() < kMinSignatureSize) Refuse("No signature found in %", main_file);
  if (signature.size() > kMaxSignatureAndTextSize - text.size()) refuse_size();
  if (Contains(signature, kDummyCertificateName)) Refuse("% is already stuffed", main_file);
  WriteWithSignature(image, WithCertificateAdded(signature, CreateDummyCertificate(text), main_file),
                     new_file);
}

std::string FindStuffExeCertificate(const std::string& path) {
  return FindDummyCertificateText(ReadSignature(OpenExecutable(path), path));
}

std::string UnescapeZeroBytes(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool is_escape = text[i] == '~' && i + 1 < text.size();
    bytes += !is_escape ? text[i] : text[++i] == '0' ? '\0' : '~';
  }
  return bytes;
}

}  // namespace zorv
