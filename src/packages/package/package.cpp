#include "packages/package/package.h"

#include "base/format.h"
#include "common/temp_files.h"
#include "packages/package/file_access.h"
#include "platform/files.h"
#include "platform/find_files.h"

namespace zorv {
namespace {

std::optional<std::string> ReadFromFolder(const std::string& folder, std::string_view name) {
  const std::string path = PathInFolder(folder, name);
  if (!FolderExists(folder) || !FileExists(path)) return std::nullopt;
  return FileToString(path);
}

}  // namespace

std::string Md5FromPackageFileName(std::string_view path) {
  const std::string_view stem = WithoutExtension(FileName(path));
  if (!SameText(FileExtension(path), kPackageExtension) || stem.size() < 33) return {};
  const std::string_view suffix = stem.substr(stem.size() - 33);
  return suffix.front() == '_' && IsHexDigits(suffix.substr(1)) ? std::string(suffix.substr(1)) : "";
}

TZorvPackage TZorvPackage::CreateFromDoc(const TJson& entry) {
  TZorvPackage package;
  package.LoadFromDocVariant(entry);
  return package;
}

TZorvPackage& TZorvPackage::Reset() {
  Clear();
  scripts = {};
  return *this;
}

void TZorvPackage::LoadFromArray(const TJsonArray& pairs) { Reset().SetAttributesFromArray(pairs); }
bool TZorvPackage::LoadFromDocVariant(const TJson& document) {
  return Reset().SetAttributesFromDoc(document);
}
bool TZorvPackage::LoadControlFromText(std::string_view text) { return Reset().ParseControlText(text); }

bool TZorvPackage::LoadControlFromFile(const std::string& path, bool compute_md5) {
  return Reset().ReadControl(path, compute_md5);
}

bool TZorvPackage::ReadControl(std::string path, bool compute_md5) {
  if (path.empty()) path = GetBestPath();
  const bool is_file = FileExists(path);
  const auto text = is_file ? ReadZipEntry(path, kControlFile) : ReadFromFolder(path, kControlFile);
  const bool parsed = text && ParseControlText(*text);
  if (text && is_file) {
    SetAttribute("md5sum", compute_md5 ? FileHexDigest(THashKind::Md5, path) : Md5FromPackageFileName(path));
    SetAttribute("size", TFile(path, TOpenMode::Read).Size());
    SetAttribute("filename", FileName(path));
    local_path = AbsolutePath(path);
  } else {
    DeleteAttributes({"size", "filename"});
    local_path.clear();
    sources_path = text ? AbsolutePath(path) : "";
  }
  return parsed;
}

std::optional<TZorvPackage> TZorvPackage::SaveControl(std::string path, bool force) {
  if (path.empty()) path = GetBestPath();
  if (path.empty()) {
    throw EError("Needs a zorv package directory root or ZorvPackage filename to save control to");
  }
  const bool is_folder = FolderExists(path) || IsPathSeparator(path.back());
  path = AbsolutePath(path);
  const std::string text = AsControlText();

  std::optional<TZorvPackage> existing(std::in_place);
  if (!existing->LoadControlFromFile(path)) existing.reset();
  if (existing && existing->AsControlText() == text) {
    ClearModified();
    return std::nullopt;
  }
  if (existing && !force) throw EError(Format("control file already exist in ZORV file %", path));

  if (is_folder) {
    WriteFilesTogether(path, {{kControlFile, text}});
  } else {
    RewritePackageFile(path, {kControlFile}, {{kControlFile, text}}, *progress);
  }
  if (std::string& remembered = is_folder ? sources_path : local_path; remembered.empty()) remembered = path;
  ClearModified();
  return existing;
}

bool TZorvPackage::HasSources() const { return FolderExists(sources_path); }
bool TZorvPackage::HasLocalFile() const { return FileExists(local_path); }

std::string TZorvPackage::GetBestPath() const {
  if (HasSources()) return sources_path;
  return HasLocalFile() ? local_path : "";
}

std::string TZorvPackage::SourceFile(std::string_view name) const { return PathInFolder(sources_path, name); }

void TZorvPackage::RequireSources() const {
  if (sources_path.empty()) {
    throw EZorvNotSourcesDirPackage(
        Format("Package entry % is not an unzipped sources package directory.", GetAsRequirement()));
  }
  if (!HasSources()) {
    throw EZorvNotAPackage(
        Format("% is not a valid package directory for package %.", sources_path, GetAsRequirement()));
  }
}

std::optional<TZipReader> TZorvPackage::OpenZipReader() const {
  if (!HasLocalFile()) return content.empty() ? std::nullopt : std::optional(TZipReader::FromBytes(content));
  TZipReader reader(local_path);
  AttachZipProgress(reader, *progress);
  return reader;
}

std::optional<TZipWriter> TZorvPackage::OpenZipWriter() const {
  if (!HasLocalFile()) {
    if (content.empty()) return std::nullopt;
    throw EError("TZorvPackage.asZip for writing is not supported for in-memory package content");
  }
  TZipWriter writer(local_path);
  AttachZipProgress(writer, *progress);
  return writer;
}

bool TZorvPackage::HasFile(std::string_view name) const {
  if (HasSources()) return FileExists(SourceFile(name));
  try {
    const std::optional<TZipReader> reader = OpenZipReader();
    return reader && reader->Find(name);
  } catch (const EError&) {
    return false;
  }
}

bool TZorvPackage::HasScript(TPackageScript script) const {
  const char* name = kPackageScriptFiles.at(script);
  // Windows would run "Setup.py" too, so it counts on every system.
  if (HasSources()) return HasFile(name) || !FindFiles(sources_path, name).empty();
  if (HasLocalFile()) return HasFile(name);
  if (!scripts.at(script).empty()) return true;
  throw EZorvBadSetup(
      Format("Unable to determine if this package has the % file. No sources, no local package and no script "
             "attribute",
             name));
}

std::optional<std::string> TZorvPackage::ReadOwnFile(std::string_view name) const {
  return HasLocalFile() ? ReadZipEntry(local_path, name) : ReadFromFolder(sources_path, name);
}

std::string TZorvPackage::GetCertificate() const { return ReadOwnFile(kCertificateFile).value_or(""); }

std::string TZorvPackage::GetCertificateFile() const {
  if (!HasLocalFile()) return HasSources() && HasFile(kCertificateFile) ? SourceFile(kCertificateFile) : "";
  const std::string folder = NewTempPath({.remove_at_exit = true, .create_folder = true});
  return ExtractZipEntry(local_path, kCertificateFile, folder) ? PathInFolder(folder, kCertificateFile) : "";
}

void TZorvPackage::UpdateIconSha256sum() {
  const std::optional<std::string> icon = ReadOwnFile(kIconFile);
  SetAttribute("icon_sha256sum", icon ? HexDigest(THashKind::Sha256, *icon) : "");
}

void TZorvPackage::UpdateFileAttributes(IProgressNotification& step) {
  SetAttribute("md5sum", HashFileWithProgress(local_path, THashKind::Md5, &step));
  SetAttribute("size", TFile(local_path, TOpenMode::Read).Size());
}

}  // namespace zorv
