// A package: its control data, and where its files are. What can be done with one is in the headers beside
// this one: names, target_os, building, manifest, signing, integrity, verification and extraction.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/zip_writer.h"
#include "common/progress.h"
#include "packages/package/control.h"
#include "packages/package/layout.h"

namespace zorv {

// For one thread at a time.
class TZorvPackage : public TPackageControl {
 public:
  using TPackageControl::TPackageControl;
  // From an entry of a repository's index.
  static TZorvPackage CreateFromDoc(const TJson& entry);

  // These forget the attributes and the script texts first.
  void LoadFromArray(const TJsonArray& pairs);
  bool LoadFromDocVariant(const TJson& document);
  bool LoadControlFromText(std::string_view text);
  bool LoadControlFromFile(const std::string& path, bool compute_md5 = false);

  // Reads the control of a package file or a sources folder, by default of GetBestPath(), and remembers the
  // path. False, forgetting both paths, when there is no control; a file that is no archive raises.
  bool ReadControl(std::string path = {}, bool compute_md5 = false);
  // Gives the package whose control was replaced, if any. Without force, replacing a different one raises.
  std::optional<TZorvPackage> SaveControl(std::string path = {}, bool force = false);

  bool HasSources() const;
  bool HasLocalFile() const;
  // The sources folder, else the package file; empty when neither exists.
  std::string GetBestPath() const;
  // Where a name inside the package lies in the sources folder.
  std::string SourceFile(std::string_view name) const;
  // Raises unless the sources folder exists.
  void RequireSources() const;

  // Of the package file, else of the content; nothing without either. The writer starts from no entries.
  std::optional<TZipReader> OpenZipReader() const;
  std::optional<TZipWriter> OpenZipWriter() const;

  bool HasFile(std::string_view name) const;
  // Raises when there are no files to look at and no script text.
  bool HasScript(TPackageScript script) const;
  bool HasAnyScript() const { return HasScript(psSetup) || HasScript(psUpdatePackage); }

  // The signer's certificates as PEM, and a file that holds them. Both are empty for an unsigned package.
  std::string GetCertificate() const;
  std::string GetCertificateFile() const;
  void UpdateIconSha256sum();
  // Sets "md5sum" and "size" from the package file.
  void UpdateFileAttributes(IProgressNotification& step);

  std::string local_path;    // the package file
  std::string sources_path;  // the unzipped folder
  std::string content;       // a package file that is held in memory
  std::string repo_name;
  std::array<std::string, kPackageScriptFiles.size()> scripts;  // by TPackageScript
  std::shared_ptr<void> linked_object;                          // only kept alive
  IProgressNotification* progress = &DefaultProgressNotification();

 private:
  TZorvPackage& Reset();
  std::optional<std::string> ReadOwnFile(std::string_view name) const;
};

// The digest in a name that ends in "_", 32 hexadecimal digits and ".zorv"; otherwise empty.
std::string Md5FromPackageFileName(std::string_view path);

}  // namespace zorv
