#include "clients/server/uploads.h"

#include "base/format.h"
#include "clients/server/json_requests.h"
#include "clients/server/upload_body.h"
#include "packages/repo/repo.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr char kUploadPackagesAction[] = "api/v3/upload_packages";
constexpr char kBinaryType[] = "application/octet-stream";

int64_t SizeOf(const std::string& path) { return TFile(path, TOpenMode::Read).Size(); }

THttpProgressNotificationProxy ShowUpload(std::string_view what) {
  return {Format("Uploading %", what), DefaultProgressNotification()};
}

THttpResponse PostFile(TZorvServer& server, TServerRequest request, const std::string& path) {
  THttpProgressNotificationProxy relay = ShowUpload(FileName(path));
  TUploadBody body(relay.CreateMeter());
  body.AddFile(path);
  request.method = "POST";
  request.body = &body;
  return server.HttpRequestMultipart(request);
}

std::string Sha256WithProgress(const std::string& path) {
  THttpProgressNotificationProxy relay = ShowUpload(FileName(path));
  relay.Notification().Update(Format("Calculating hash of % file...", path), -1, -1);
  TUploadBody file(relay.CreateMeter());
  file.AddFile(path);
  file.Rewind();
  THasher hasher(THashKind::Sha256);
  std::string buffer(256 << 10, '\0');
  while (const size_t count = file.Read(buffer)) hasher.Update({buffer.data(), count});
  return hasher.FinishHex();
}

// "Upload error", " for " and the file's name unless there are several files, " : " and the reason.
std::string UploadError(std::string_view name, std::string_view reason) {
  return Format("Upload error% : %", name.empty() ? "" : Format(" for %", name), reason);
}

TServerOutcome Unreadable(const std::string& path, const THttpResponse& response) {
  return {.message = UploadError(FileName(path), Format("% status: %", response.content, response.status))};
}

// The server has seen the packages, so its index may have changed whatever it says. Without a name, the
// upload was of several files.
TServerOutcome AfterPackageUpload(TZorvServer& server, const TJson& answer, std::string_view name) {
  server.GetRepo()->InvalidateIndex();
  const std::string reason = answer["msg"].AsText();
  if (SaysSuccess(answer)) return {true, " : " + reason};
  return {.message = UploadError(name, reason)};
}

}  // namespace

TServerOutcome OutcomeOf(const std::function<TServerOutcome()>& operation, std::string_view error_format) {
  try {
    return operation();
  } catch (const std::exception& error) {
    return {.message = Sprintf(error_format, error.what())};
  }
}

TJson UploadFiles(TZorvServer& server, std::string action, TQuery query, const TStrings& paths,
                  const TStrings& field_names) {
  std::vector<TFormFile> files;
  for (size_t i = 0; i < paths.size(); ++i) {
    files.push_back(
        {i < field_names.size() ? field_names[i] : Format("%-%", FileName(paths[i]), i), paths[i]});
  }
  THttpProgressNotificationProxy relay = ShowUpload(Format("% files", paths.size()));
  TUploadBody body(relay.CreateMeter());
  return ContentAsJson(server.HttpRequestMultipart({.action = std::move(action),
                                                    .query = std::move(query),
                                                    .method = "POST",
                                                    .content_type = AddMultipartForm(body, files),
                                                    .body = &body,
                                                    .raise_on_error = true}));
}

TServerOutcome UploadPackages(TZorvServer& server, const std::string& path) {
  return OutcomeOf([&] {
    const TQuery query{{"filesize", SizeOf(path)}, {"filenames", FileName(path)}};
    const THttpResponse response = PostFile(
        server, {.action = kUploadPackagesAction, .query = query, .content_type = kBinaryType}, path);
    const TJson answer = ContentAsJson(response);
    if (!answer.IsObject()) return Unreadable(path, response);
    TServerOutcome outcome = AfterPackageUpload(server, answer, FileName(path));
    if (const TJsonArray& done = answer["result"]["done"].Items(); !done.empty()) {
      outcome.result = done.front()["filename"].AsText();
    }
    return outcome;
  });
}

TServerOutcome UploadPackageFiles(TZorvServer& server, const TStrings& paths) {
  return OutcomeOf([&] {
    int64_t total = 0;
    for (const std::string& path : paths) total += SizeOf(path);
    const TQuery query{{"filesize", total}, {"filenames", StrJoin(paths, ",")}};
    const TJson answer = UploadFiles(server, kUploadPackagesAction, query, paths);
    return answer.IsNull() ? TServerOutcome{.message = "Upload error"}
                           : AfterPackageUpload(server, answer, {});
  });
}

TServerOutcome UploadFile(TZorvServer& server, const std::string& path, std::string hash) {
  return OutcomeOf([&] {
    if (hash.empty()) hash = Sha256WithProgress(path);
    const TQuery query{{"filename", FileName(path)}, {"hash", hash}};
    const THttpResponse response =
        PostFile(server, {.action = "api/v3/upload_file", .query = query, .content_type = kBinaryType}, path);
    const TJson answer = ContentAsJson(response);
    if (!answer.IsObject()) return Unreadable(path, response);
    return TServerOutcome{SaysSuccess(answer), answer["msg"].AsText(), answer["result"].AsText()};
  });
}

TServerOutcome MergeStrippedPackage(TZorvServer& server, std::string_view old_uuid, const std::string& path) {
  return OutcomeOf([&] {
    const TQuery query{{"old_package_uuid", old_uuid}, {"filename", FileName(path)}};
    const THttpResponse response = PostFile(
        server,
        {.action = "api/v3/merge_stripped_package", .query = query, .content_type = "application/zip"}, path);
    const TJson answer = ContentAsJson(response);
    if (response.status < 400 && answer["success"].AsBoolean().value_or(true)) return TServerOutcome{true};
    return TServerOutcome{.message = UploadError(WithoutExtension(FileName(path)), answer["msg"].AsText())};
  });
}

}  // namespace zorv
