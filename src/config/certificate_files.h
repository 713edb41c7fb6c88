// Which files a configuration's certificates go to. Planning is apart from writing, so that a configuration
// can still be refused before anything has changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace zorv {

// Every member but the four reserved ones is a section.
inline bool IsSectionName(std::string_view member) {
  return !TextInList(member, {"priority", "name", "certificates", "server_certificates"});
}

// How the object spells that member's name, whatever its case; the name itself when there is no such member.
std::string SpellingOf(const TJsonObject& object, std::string_view name);

struct TCertificatePlace {
  std::string folder;
  std::string config_name;  // the prefix of the file names; may be empty
};

struct TCertificateFile {
  std::string path;
  std::string pem;
  std::string_view kind;  // "signer" or "server"
};

struct TPlanOptions {
  bool ignore_case = false;  // of member names
  bool update = false;       // points each "verify_cert" at its file
  TStrings doomed_files;     // to be deleted before the writing, so they do not count as existing
};

// Changes no file. The configuration gains an empty "server_certificates" when a section needs that.
std::vector<TCertificateFile> PlanCertificateFiles(TJsonObject& config, const TCertificatePlace& place,
                                                   const TPlanOptions& options);

// Gives the paths written, each once, and logs the others.
TStrings WriteCertificateFiles(const std::vector<TCertificateFile>& files);

// The files that an installed configuration may have written.
TStrings CertificateFilesOf(const TJsonObject& config, const TCertificatePlace& place);

// Of the files that exist, gives those deleted, and logs the others.
TStrings DeleteFiles(const TStrings& paths);

}  // namespace zorv
