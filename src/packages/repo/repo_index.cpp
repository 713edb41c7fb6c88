#include "common/log.h"
#include "packages/repo/index_reader.h"
#include "packages/repo/repo.h"
#include "platform/account.h"

namespace zorv {
namespace {

constexpr char kParsingIndex[] = "Parsing Packages index";

}  // namespace

std::shared_ptr<IProgressNotification> TZorvRepo::StartStep(std::string_view title,
                                                            std::string_view message) const {
  return progress ? progress->StartStep(title, message, -1) : nullptr;
}

bool TZorvRepo::NeedUpdate() {
  const std::lock_guard lock(mutex_);
  const TLogScope scope(DefaultLog(), "NeedUpdate %", MaskUrlPassword(GetRepoURL()));
  const bool needed = FileIsNewerOrDifferentOnServer(kPackagesName, Cache().GetLocalPackagesFile());
  DefaultLog().Log(sllDebug, "% needs update: %", MaskUrlPassword(settings_.repo_url), needed);
  return needed;
}

TUpdateResult TZorvRepo::UpdatePackageIndex(bool force) {
  const TLogScope scope(DefaultLog(), "UpdatePackageIndex %", force);
  const std::lock_guard lock(mutex_);
  const std::string shown_url = MaskUrlPassword(GetRepoURL());
  if (shown_url.empty()) return {false, "No repo_url. Can't update"};
  bool download_needed = force;
  try {
    download_needed = force || NeedUpdate();
  } catch (const EError& error) {
    return {false, Format("Unable to check Packages date on repo %: %", shown_url, error.what())};
  }

  const TRepoCache cache = Cache();
  EnsureFolder(cache.Root());
  const std::function<void()> download = [&] {
    const std::string url = GetPackagesIndexURL(), archive = cache.GetLocalPackagesFile();
    DefaultLog().Log(sllDebug, "Get Packages index from Repo % into %", MaskUrlPassword(url), archive);
    DownloadFile(url, archive);
  };
  try {
    TUpdateResult result = cache.Refresh(download_needed ? download : nullptr, shown_url);
    const bool unpacked = result && result.message.empty();
    if (unpacked) InvalidateIndex();
    if (result) NoteContent(TFileStamp::Of(cache.GetPackagesIndexFile()));
    return result;
  } catch (const EError& error) {
    DefaultLog().Log(sllError, "Unable to UpdatePackageIndex: %", error.what());
    return {false, error.what()};
  }
}

TUpdateResult TZorvRepo::Update(bool force) {
  const TLogScope scope(DefaultLog(), "Update % force=%", MaskUrlPassword(GetRepoURL()), force);
  return UpdatePackageIndex(force);
}

// Another process may have unpacked a newer index than the one that is in memory.
void TZorvRepo::NoteContent(const std::optional<TFileStamp>& stamp) {
  if (content_stamp_ && content_stamp_ != stamp) InvalidateIndex();
  content_stamp_ = stamp;
}

void TZorvRepo::InvalidateIndex() {
  const std::lock_guard lock(mutex_);
  indexes_ = {};
  signers_.reset();
  content_stamp_.reset();
}

std::shared_ptr<TX509Store> TZorvRepo::GetSignersCA() {
  const std::lock_guard lock(mutex_);
  if (signers_) return signers_;
  if (on_get_signers_ca_) return signers_ = on_get_signers_ca_();
  const TRepoCache cache = Cache();
  if (!content_stamp_) content_stamp_ = TFileStamp::Of(cache.GetPackagesIndexFile());
  auto store = std::make_shared<TX509Store>(TX509Store::FromDirectory(settings_.public_certs_dir));
  store->AddPemFromDirectory(cache.GetIndexCertificatesDir(), TTrust::First);
  return signers_ = std::move(store);
}

std::shared_ptr<const TPackageIndex> TZorvRepo::ReadAndParsePackagesIndex(TIndexForm form) {
  const TLogScope scope(DefaultLog(), "ReadAndParsePackagesIndex");
  const std::lock_guard lock(mutex_);
  std::string text;
  std::shared_ptr<TX509Store> signers;
  Cache().ReadContent([&](const std::optional<TFileStamp>& stamp, std::string content) {
    if (stamp != content_stamp_) signers_.reset();
    NoteContent(stamp);
    text = std::move(content);
    signers = GetSignersCA();
  });
  const auto step = form == TIndexForm::Tree ? StartStep("", kParsingIndex) : StartStep(kParsingIndex, "");
  const std::string name = GetName(), url = GetRepoURL(), language = UserLanguage();
  SetPackages(form, ReadIndexEntries(text, {.form = form,
                                            .parser = {name, url, language, step.get()},
                                            .signers = signers.get(),
                                            .keep_untrusted = settings_.keep_untrusted}));
  return IndexOf(form);
}

void TZorvRepo::SetPackages(TIndexForm form, std::optional<TJsonArray> entries) {
  const std::lock_guard lock(mutex_);
  IndexOf(form) = entries ? std::make_shared<const TPackageIndex>(std::move(*entries), form) : nullptr;
}

std::shared_ptr<const TPackageIndex> TZorvRepo::GetIndex(TIndexForm form) {
  const std::lock_guard lock(mutex_);
  // A document form without entries counts as not loaded.
  if (const auto& index = IndexOf(form); index && (form == TIndexForm::Tree || !index->Entries().empty())) {
    return index;
  }
  if (const TUpdateResult result = UpdatePackageIndex(); !result) {
    throw EError(
        Format("Unable to get Packages index for repo %: %", MaskUrlPassword(GetRepoURL()), result.message));
  }
  return ReadAndParsePackagesIndex(form);
}

void TZorvRepo::CleanupPackagesCache() {
  const std::lock_guard lock(mutex_);
  const auto index = IndexOf(TIndexForm::Tree);
  if (!index) return;
  TStrings names;
  for (const TJson& entry : index->Entries()) names.push_back(entry["filename"].AsText());
  Cache().RemovePackagesExcept(names);
}

TJsonArray TZorvRepo::Search(const TPackageSearch& search, TIndexForm form) {
  const std::lock_guard lock(mutex_);
  const auto step =
      form == TIndexForm::Tree ? StartStep("Loading private repo packages index", kParsingIndex) : nullptr;
  return GetIndex(form)->Search(search, step.get());
}

std::optional<TJson> TZorvRepo::PackageEntryByUuid(const std::string& uuid) {
  const auto index = GetIndex();
  const TJson* entry = index->FindByUuid(uuid);
  return entry ? std::optional(*entry) : std::nullopt;
}

std::optional<TZorvPackage> TZorvRepo::GetPackage(std::string_view name, const TPackageFilter& filter) {
  const auto index = GetIndex();
  const TJson* entry = index->FindBestPackage(name, filter);
  if (!entry) return std::nullopt;
  TZorvPackage package = TZorvPackage::CreateFromDoc(*entry);
  package.repo_name = GetName();
  return package;
}

}  // namespace zorv
