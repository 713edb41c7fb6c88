#include "config/certificate_files.h"

#include "base/string_lists.h"
#include "common/log.h"
#include "common/names.h"
#include "crypto/verify_cert.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

bool IsOnOrOff(std::string_view verify_cert) {
  return IsTrueText(Trim(verify_cert)) || IsFalseText(Trim(verify_cert));
}

std::string FileNameOf(const TCertificatePlace& place, const std::string& certificate_name) {
  if (place.config_name.empty()) return MakeSafeFileName(certificate_name + ".crt");
  return Format("%-%.crt", MakeSafeFileName(place.config_name), MakeSafeFileName(certificate_name));
}

std::string SignerPath(const TCertificatePlace& place, const std::string& name) {
  return JoinPath({place.folder, FileNameOf(place, name)});
}

std::string ServerFolder(const TCertificatePlace& place) { return JoinPath({place.folder, "server"}); }

std::string ServerPath(const TCertificatePlace& place, const std::string& name) {
  return JoinPath({ServerFolder(place), FileNameOf(place, name)});
}

class TPlanner {
 public:
  TPlanner(TJsonObject& config, const TCertificatePlace& place, const TPlanOptions& options)
      : config_(config), place_(place), options_(options) {}

  std::vector<TCertificateFile> Plan() && {
    for (const auto& [name, pem] : config_[NameIn(config_, "certificates")].Members()) {
      files_.push_back({SignerPath(place_, name), pem.AsText(), "signer"});
    }
    for (const std::string& name : config_.Names()) {
      if (IsSectionName(name)) PlanSection(name);
    }
    return std::move(files_);
  }

 private:
  std::string NameIn(const TJsonObject& object, std::string_view name) const {
    return options_.ignore_case ? SpellingOf(object, name) : std::string(name);
  }

  bool WillExist(const std::string& path) const {
    const auto is_that_file = [&](const std::string& other) {
      return other == path || IsSameFile(other, path);
    };
    return std::ranges::any_of(files_, is_that_file, &TCertificateFile::path) ||
           (FileExists(path) && std::ranges::none_of(options_.doomed_files, is_that_file));
  }

  std::string ServerCertificate(const std::string& name) {
    const std::string member = NameIn(config_, "server_certificates");
    if (!config_.Has(member)) config_.Set(member, TJsonObject());
    const TJsonObject& certificates = config_[member].Members();
    return certificates[NameIn(certificates, name)].AsText();
  }

  void PlanSection(const std::string& name) {
    const std::string key = NameIn(config_[name].Members(), "verify_cert");
    const std::string value = config_[name][key].AsText();
    if (IsOnOrOff(value) || WillExist(value)) return;

    std::string pem = ServerCertificate(value);
    TJsonObject& section = *config_.Find(name)->If<TJsonObject>();
    if (pem.empty()) {
      DefaultLog().Log(sllError, "Erroneous JSON config %: Ignoring bad server verify_cert key %", name,
                       value);
      if (options_.update) section.Remove(key);
      return;
    }
    const std::string folder = ServerFolder(place_);
    std::string path =
        ParentPath(value) == folder ? JoinPath({folder, FileName(value)}) : ServerPath(place_, value);
    if (options_.update) section.Set(key, path);
    files_.push_back({std::move(path), std::move(pem), "server"});
  }

  TJsonObject& config_;
  const TCertificatePlace& place_;
  const TPlanOptions& options_;
  std::vector<TCertificateFile> files_;
};

}  // namespace

std::string SpellingOf(const TJsonObject& object, std::string_view name) {
  const auto found =
      std::ranges::find_if(object, [&](const TJsonMember& it) { return SameText(it.name, name); });
  return found == object.end() || object.Has(name) ? std::string(name) : found->name;
}

std::vector<TCertificateFile> PlanCertificateFiles(TJsonObject& config, const TCertificatePlace& place,
                                                   const TPlanOptions& options) {
  return TPlanner(config, place, options).Plan();
}

TStrings WriteCertificateFiles(const std::vector<TCertificateFile>& files) {
  TStrings written;
  for (const TCertificateFile& file : files) {
    try {
      EnsureFolder(std::string(ParentPath(file.path)));
      StringToFile(file.path, file.pem);
      StrArrayAppend(written, file.path, /*unique=*/true);
    } catch (const EError&) {
      DefaultLog().Log(sllError, "Unable to write % certificate %", file.kind, file.path);
    }
  }
  return written;
}

TStrings CertificateFilesOf(const TJsonObject& config, const TCertificatePlace& place) {
  TStrings paths;
  for (const std::string& name : config["certificates"].Members().Names())
    paths.push_back(SignerPath(place, name));
  for (const auto& [name, section] : config) {
    const std::string value = section["verify_cert"].AsText();
    if (IsSectionName(name) && !IsOnOrOff(value)) paths.push_back(ServerPath(place, value));
  }
  return paths;
}

TStrings DeleteFiles(const TStrings& paths) {
  TStrings deleted;
  for (const std::string& path : paths) {
    if (!FileExists(path)) continue;
    if (RemoveFile(path)) {
      deleted.push_back(path);
    } else {
      DefaultLog().Log(sllError, "Unable to delete %", path);
    }
  }
  return deleted;
}

}  // namespace zorv
