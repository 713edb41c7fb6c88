#include "clients/server/remote_packages.h"

#include "archive/unzip.h"
#include "base/encoding.h"
#include "base/format.h"
#include "base/owners.h"
#include "clients/server/json_requests.h"
#include "common/temp_files.h"
#include "packages/package/building.h"
#include "packages/package/names.h"
#include "packages/package/signing.h"
#include "packages/package/verification.h"
#include "packages/repo/repo.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr char kDeleteError[] = "Error deleting packages: %s";
constexpr char kStrippedAction[] = "api/v3/get_stripped_package";

TServerOutcome OutcomeIn(const TJson& answer) { return {SaysSuccess(answer), answer["msg"].AsText()}; }

// Gives the sources folder.
std::string FetchStripped(TZorvServer& server, const std::string& uuid, const std::string& folder) {
  const std::string archive = server.ServerWget({.action = kStrippedAction,
                                                 .query = {{"package_uuid", uuid}},
                                                 .folder = folder,
                                                 .name = "stripped.zorv"});
  std::string sources = Format("%-zorv", WithoutExtension(archive));
  UnzipAllTo(archive, sources);
  RemoveFile(archive);
  return sources;
}

void ReplaceScript(const TZorvPackage& package, TPackageScript script, const std::string& text) {
  if (!text.empty()) StringToFile(package.SourceFile(kPackageScriptFiles[script]), text);
}

}  // namespace

TServerOutcome DeletePackages(TZorvServer& server, const TJson& request) {
  return OutcomeOf([&] { return OutcomeIn(JsonPostSO(server, "api/v3/packages_delete", {}, request)); },
                   kDeleteError);
}

TServerOutcome DeletePackagesByUuid(TZorvServer& server, const TStrings& uuids) {
  const auto send = [&] {
    TStrings names;
    for (const std::string& uuid : uuids) {
      if (const std::optional<TJson> entry = server.GetRepo()->PackageEntryByUuid(uuid)) {
        names.push_back((*entry)["filename"].AsText());
      }
    }
    const TJsonObject request{{"package_uuids", uuids}, {"filenames", names}};
    return OutcomeIn(JsonPostDV(server, "api/v3/packages_delete_by_uuid", {}, request).document);
  };
  return OutcomeOf(send, kDeleteError);
}

std::string DownloadHostPackage(TZorvServer& server, std::string_view name, bool is_host) {
  return is_host ? JsonGet(server, Format("zorv-host/%.zorv", UrlEncode(name)))
                 : JsonGet(server, kStrippedAction, {{"package_uuid", name}});
}

TServerOutcome ProcessRemotePackageControl(TZorvServer& server, const std::string& uuid,
                                           const TZorvSigner& signer, const TZorvSignatureChecker& checker,
                                           TZorvPackage& package, const TRemoteEdit& options) {
  return OutcomeOf([&] {
    const std::string folder = NewTempPath({.remove_at_exit = true, .create_folder = true});
    const TScopeExit clean_up([&] { RemoveTree(folder); });
    if (!package.ReadControl(FetchStripped(server, uuid, folder))) {
      throw EZorvException(Format("The package % of the server has no control file", uuid));
    }
    CheckPackageSignature(package, checker, {.ignore_missing_files = options.ignore_missing_files});
    ReplaceScript(package, psSetup, options.setup_script);
    ReplaceScript(package, psUpdatePackage, options.update_script);

    TServerOutcome outcome;
    if (!options.edit) IncrementBuild(package);
    if (!options.edit || options.edit(package, outcome.message)) {
      // A script that the manifest did not take in would make the package fail its check everywhere.
      ResignSources(package, signer,
                    {.check_scripts = !options.setup_script.empty() || !options.update_script.empty()});
      outcome = MergeStrippedPackage(server, uuid, BuildPackage(package, folder));
    }
    package.SetAttribute("_server_uuid", server.GetServerUUID());
    return outcome;
  });
}

}  // namespace zorv
