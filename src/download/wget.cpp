#include "download/wget.h"

#include "base/encoding.h"
#include "base/owners.h"
#include "base/unicode.h"
#include "download/digests.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kSmallestPartWorthKeeping = 32768;
constexpr size_t kMaxDigestFileSize = 4096;

std::string FileNameOfAddress(std::string_view address) {
  const std::string_view path = SplitOnce(address, "?").first;
  // Callers get the path back as text, so it must not hold bytes that are not UTF-8.
  std::string name = Utf16ToUtf8(Utf8ToUtf16(UrlDecode(path.substr(path.rfind('/') + 1))));
  if (!IsSafeRelativePath(name) ||
      std::ranges::any_of(name, [](char c) { return IsPathSeparator(c) || !c; })) {
    std::erase_if(name, [](char c) { return !IsLetterOrDigit(c) && c != '-' && c != '.' && c != '_'; });
  }
  return name.find_first_not_of('.') == name.npos ? "index" : name;
}

// 0 for a folder, and for what is not there.
int64_t SizeOfFile(const std::string& path) {
  const std::optional<TFileStatus> status = FileStatus(path);
  return status && status->kind == TFileKind::File ? status->size : 0;
}

std::string CodeAndText(int code) { return Format("% %", code, SystemErrorText(code)); }

// Passes an answer on to the stream, and calls `on_begin` once its head has come.
class THeadHook : public IHttpSink {
 public:
  THeadHook(TStreamRedirect& stream, std::function<void()> on_begin)
      : stream_(stream), on_begin_(std::move(on_begin)) {}

  void Begin(const THttpResponse& head) override {
    stream_.Begin(head);
    if (on_begin_) std::exchange(on_begin_, nullptr)();
  }
  void Write(std::string_view bytes) override { stream_.Write(bytes); }
  void OnWait() override { stream_.OnWait(); }
  std::span<char> Space() override { return stream_.Space(); }
  void Received(size_t count) override { stream_.Received(count); }

 private:
  TStreamRedirect& stream_;
  std::function<void()> on_begin_;
};

class TDownload {
 public:
  TDownload(THttpClientSocket& client, std::string_view address, const TWGetRequest& request,
            TWGetOutcome& outcome)
      : client_(client),
        request_(request),
        outcome_(outcome),
        address_(address.substr(address.starts_with('/') ? 1 : 0)),
        name_(FileNameOfAddress(address)),
        location_(request.location) {}

  void Run(const std::string& destination) {
    ChooseFiles(destination);
    outcome_.digest = Trim(request_.hash);
    if (request_.hash_from_server && request_.hasher) FetchDigest();
    if (!destination.empty() && HasDigest() && TakeLocalCopy(destination)) {
      outcome_.path = file_;
      return;
    }

    LockPart();
    bool finished = false;
    const TScopeExit clean_up([&] { CleanUp(!finished && lock_->HasItsName()); });
    DeleteStaleFile();
    FetchUntilRight(CanResume());
    Publish();
    finished = true;
    outcome_.path = file_;
  }

 private:
  void ChooseFiles(const std::string& destination) {
    SetStep(wgsUrlFile, name_);
    file_ = destination;
    if (destination.empty()) file_ = JoinPath({SystemTempFolder(), name_});
    if (FolderExists(destination)) file_ = JoinPath({destination, name_});
    SetStep(wgsFileName, file_);
    place_ = PlaceOfFile();
    part_ = place_ + ".part";
    if (FolderExists(request_.hash_cache_dir)) cached_ = JoinPath({request_.hash_cache_dir, FileName(file_)});
  }

  void FetchDigest() {
    const std::string address = Format("%.%", address_, DigestName(*request_.hasher));
    Attempt([&] {
      const THttpResponse answer =
          client_.Request({.address = address, .keep_alive = 5s, .keep_at_most = kMaxDigestFileSize});
      const std::string_view text = Trim(answer.content);
      const std::string_view digest(text.begin(), std::ranges::find_if(text, IsBlankOrControl));
      if (answer.status == 200 && IsHexDigits(digest) && digest.size() == 2 * DigestSize(*request_.hasher)) {
        outcome_.digest = digest;
      }
    });
    Log("WGet: hash from % = %", address, outcome_.digest);
    SetStep(wgsHashed, outcome_.digest);
  }

  // A destination folder's file of that name is not looked at.
  bool TakeLocalCopy(const std::string& destination) {
    if (file_ == destination && HasOwnRightFile()) {
      Log("WGet %: % already available size=%", address_, file_, SizeOfFile(file_));
      ReportWholeFile("% already available - % of");
      SetStep(wgsAlreadExisting, file_);
      return true;
    }
    if (!HasRightDigest(cached_)) return false;
    Log("WGet %: copy from cached %", address_, cached_);
    if (!Attempt([&] { CopyFileReplacing(cached_, file_); })) Fail("copy from % cache failed", cached_);
    ReportWholeFile("% from local cache - % and copy of");
    SetStep(wgsFromCache, cached_);
    return true;
  }

  // A link of this account or the system's at the name stays, and what it leads to is replaced, beside
  // itself, as a file's replacement does; another account's link is replaced.
  std::string PlaceOfFile() const {
    const std::optional<TFileStatus> status = FileStatus(file_, TLinks::Keep);
    if (!status || status->kind != TFileKind::Link) return file_;
    return TOpenFolder::PlaceOf(file_, TLinks::Follow, TOpenFolder::TForeign::Replace).Path();
  }

  // Another account may have put the right bytes there, to change them once they are taken: what is there is
  // kept only as a partial file is, and digested through the handle that keeps it.
  bool HasOwnRightFile() {
    bool right = false;
    if (FileStatus(place_, TLinks::Keep)) {
      Attempt([&] {
        const TFile own = TFile::OpenOwn(place_);
        right = own.Size() > 0 && SameText(FileHexDigest(*request_.hasher, own), outcome_.digest);
      });
    }
    return right;
  }

  bool HasRightDigest(const std::string& path) {
    bool right = false;
    if (SizeOfFile(path) > 0)
      Attempt([&] { right = SameText(FileHexDigest(*request_.hasher, path), outcome_.digest); });
    return right;
  }

  void ReportWholeFile(std::string_view format) const {
    const int64_t size = SizeOfFile(file_);
    if (request_.on_progress)
      request_.on_progress({Format(format, name_, DigestName(*request_.hasher)), size, size});
  }

  // Each download digests only the bytes that it writes itself, so a second writer would go unnoticed. The
  // folder may be one that others can write to, so what they left there is never taken over.
  void LockPart() {
    lock_.emplace(TFile::OpenOwn(part_));
    // The lock may be free only because its holder has just renamed or deleted the file.
    if (!lock_->TryLock() || !lock_->HasItsName()) Fail("% is being written by another download", part_);
  }

  // The locked file again, with a position of its own. Through its handle, not its name: on some volumes a
  // new file gets another owner, and could not be told from another account's.
  TFile OpenPart(TOpenMode mode) const {
    if (!lock_->HasItsName()) Fail("% was removed or replaced during the download", part_);
    return lock_->Reopen(mode);
  }

  void DeleteStaleFile() const {
    if (!FileExists(place_)) return;
    if (!RemoveFile(place_))
      Fail("impossible to delete deprecated % [%]", place_, CodeAndText(LastSystemError()));
    if (FileExists(place_)) Fail("Delete(%) failed", place_);
  }

  bool HasDigest() const { return request_.hasher && !outcome_.digest.empty(); }
  bool MayKeepPart() const { return request_.resume && HasDigest(); }

  bool CanResume() {
    const int64_t size = lock_->Size();
    if (size == 0 || !MayKeepPart()) {
      Log("WGet %: start downloading %", address_, part_);
      SetStep(wgsFromScratch, part_);
      return false;
    }
    Log("WGet %: resume % (%)", address_, part_, SizeToText(size));
    SetStep(wgsResume, address_);
    if (KnowsSize() && size < *expected_size_) return true;
    SetStep(wgsAbortResume, part_);
    Log("WGet %: size=% expected=% -> reset %", address_, size, *expected_size_, part_);
    return false;
  }

  // Asks with HEAD the first time.
  bool KnowsSize() {
    if (expected_size_) return *expected_size_ > 0;
    const THttpResponse& answer = Ask("HEAD", nullptr);
    SetStep(wgsHead, Format("%=%", address_, answer.status));
    if (!answer.IsSuccess()) Fail("HEAD % failed as %", Where(), answer.StatusText());
    expected_size_ = std::max<int64_t>(answer.content_length, 0);
    if (*expected_size_ > 0 && !answer.redirections.empty()) location_ = answer.redirections.back().to;
    return *expected_size_ > 0;
  }

  const THttpResponse& Ask(const char* method, TStreamRedirect* stream, IHttpSink* sink = nullptr) {
    return outcome_.response = client_.Request({.method = method,
                                                .address = address_,
                                                .location = location_,
                                                .headers = request_.header,
                                                .keep_alive = request_.keep_alive,
                                                .range = stream ? stream->MissingRange() : THttpRange(),
                                                .sink = sink ? sink : stream});
  }

  // An old start and the alternate source are each blamed once; then only the server is left.
  void FetchUntilRight(bool resume) {
    for (bool ask_alternate = HasAlternate();; resume = false) {
      const TTransfer transfer = Transfer(resume, ask_alternate);
      if (!HasDigest() || SameText(transfer.digest, outcome_.digest)) return;
      if (resume) LogAt(sllDebug, "WGet %: wrong hash after resume -> reset and retry", address_);
      Reset(resume ? "resume" : "hash", transfer.from_alternate);
      if (!resume && !transfer.from_alternate) {
        Fail("% hash failure (% vs %)", Where(), transfer.digest, outcome_.digest);
      }
      if (transfer.from_alternate) ask_alternate = false;
      location_.reset();
    }
  }

  struct TTransfer {
    std::string digest;
    bool from_alternate = false;
  };

  TTransfer Transfer(bool resume, bool ask_alternate) {
    const TOpenMode mode = resume ? TOpenMode::Update : TOpenMode::Overwrite;
    TFile file = request_.on_stream_create ? request_.on_stream_create(part_, mode) : OpenPart(mode);
    SetStep(wgsNewStream, "TFile");
    ask_alternate = ask_alternate && (request_.alternate_options.Has(waoNoHeadFirst) || KnowsSize());
    copy_.reset();
    if (HasAlternate())
      Attempt(
          [&] { copy_ = request_.alternate->OnTransfer(request_, outcome_, expected_size_.value_or(0)); });
    TStreamRedirect stream(std::move(file), {.hasher = request_.hasher,
                                             .meter = TProgressMeter(name_, request_.on_progress),
                                             .expected_size = expected_size_.value_or(0),
                                             .limit_bandwidth = request_.limit_bandwidth,
                                             .timeout = request_.timeout,
                                             .copy = copy_.get()});
    const bool from_alternate = ask_alternate && FetchFromAlternate(stream);
    if (!from_alternate) FetchFromServer(stream);
    TTransfer transfer{stream.Finish(), from_alternate};
    SetPartTime();
    return transfer;
  }

  bool HasAlternate() const { return request_.alternate && HasDigest(); }

  bool FetchFromAlternate(TStreamRedirect& stream) {
    int status = 0;
    Attempt([&] {
      status = request_.alternate->OnDownload(client_, request_, outcome_, address_,
                                              expected_size_.value_or(0), stream);
    });
    if (status == 200 || status == 206) {
      SetStep(wgsAlternateSuccess, std::to_string(status));
      return true;
    }
    stream.Restore();
    SetStep(wgsAlternateFailed);
    return false;
  }

  void FetchFromServer(TStreamRedirect& stream) {
    const bool offers =
        HasAlternate() && !request_.alternate_options.Has(waoNoProgressiveDownloading) && KnowsSize();
    // Others may read the file only once the answer has said whether what it holds stays (a 200 to a
    // resume starts it over), and they are given the size that comes, which HEAD may not have told right.
    THeadHook sink(stream, [&] {
      if (!offers) return;
      registration_ = request_.alternate->OnDownloading(request_, outcome_, *lock_, stream.AnnouncedSize());
      SetStep(wgsProgressive, std::to_string(registration_));
    });
    const THttpResponse& answer = Ask("GET", &stream, &sink);
    SetStep(wgsGet, std::to_string(answer.status));
    if (!answer.IsSuccess()) Fail("% failed as %", Where(), answer.StatusText());
  }

  void SetPartTime() {
    const std::optional<TDateTime> time = outcome_.response.LastModified();
    if (!time || time->UnixSeconds() <= 0) return;
    try {
      lock_->SetModified(*time);
      SetStep(wgsLastMod, std::to_string(time->UnixSeconds()));
    } catch (const ESystemError& error) {
      SetStep(wgsLastModFailed, Format("% %", time->UnixSeconds(), CodeAndText(error.Code())));
    }
  }

  // The partial file is emptied and not deleted, so that the lock on it holds.
  void Reset(std::string_view reason, bool from_alternate) {
    if (from_alternate) {
      Attempt([&] { SetStep(wgsAlternateReset, reason); });
      Attempt([&] { request_.alternate->OnDeliveredWrong(request_, outcome_); });
    }
    Withdraw();
    SetStep(wgsDeleteFile, reason);
    OpenPart(TOpenMode::Overwrite).Close();
  }

  void Withdraw() {
    const int registration = std::exchange(registration_, 0);
    if (registration == 0) return;
    Attempt([&] { request_.alternate->WithdrawRegistration(registration); });
    Attempt([&] { SetStep(wgsProgressiveFailed, std::to_string(registration)); });
  }

  void Publish() {
    if (!lock_->HasItsName()) Fail("% was removed or replaced during the download", part_);
    if (!cached_.empty()) {
      Log("WGet %: copy into cached %", address_, cached_);
      // The download stays whole without it, and the cache's copies are checked before they are used.
      Attempt([&] { CopyFileReplacing(part_, cached_, {}, TDurability::MayBeLost); });
    }
    TWGetPublisher publisher = TWGetPublisher::Engine;
    if (HasAlternate() && Attempt([&] {
          publisher = request_.alternate->OnDownloaded(request_, outcome_, *lock_, place_, registration_,
                                                       std::move(copy_));
        })) {
      registration_ = 0;
    }
    if (publisher == TWGetPublisher::Source || (HasAlternate() && !lock_->HasItsName())) return;
    try {
      RenameReplacing(part_, place_);
    } catch (const ESystemError& error) {
      Fail("impossible to rename % as % [%]", part_, place_, CodeAndText(error.Code()));
    }
  }

  void CleanUp(bool part_is_left) {
    Withdraw();
    if (part_is_left && (!MayKeepPart() || lock_->Size() < kSmallestPartWorthKeeping)) RemoveFile(part_);
    Log("WGet %: %", address_, WGetStepsToText(outcome_.steps, true));
  }

  // For what the download can do without. False when it raised.
  template <class Action>
  bool Attempt(Action action) const {
    try {
      action();
      return true;
    } catch (const std::exception& error) {
      LogAt(sllDebug, "WGet %: ignored %", address_, error.what());
      return false;
    }
  }

  std::string Where() const {
    return Format("%:%/%", client_.Server().host, client_.Server().port, address_);
  }

  template <class... Arguments>
  [[noreturn]] static void Fail(std::string_view format, const Arguments&... arguments) {
    throw EHttpSocket("THttpClientSocket.WGet: " + Format(format, arguments...));
  }

  template <class... Arguments>
  void LogAt(TLogEventLevel level, std::string_view format, const Arguments&... arguments) const {
    if (request_.log) request_.log->Log(level, format, arguments...);
  }

  template <class... Arguments>
  void Log(std::string_view format, const Arguments&... arguments) const {
    LogAt(sllTrace, format, arguments...);
  }

  void SetStep(TWGetStep step, std::string_view context = {}) { outcome_.SetStep(request_, step, context); }

  THttpClientSocket& client_;
  const TWGetRequest& request_;
  TWGetOutcome& outcome_;
  const std::string address_;
  const std::string name_;
  std::optional<TUri> location_;  // where HEAD was redirected to
  std::string file_;
  std::string place_;  // where the file's name leads
  std::string part_;
  std::string cached_;
  std::optional<int64_t> expected_size_;  // once HEAD was sent; 0 when it gave none
  std::optional<TFile> lock_;             // on the partial file, while it is ours
  int registration_ = 0;
  std::unique_ptr<IWGetCopy> copy_;  // the alternate source's, of the last transfer
};

}  // namespace

void TWGetOutcome::SetStep(const TWGetRequest& request, TWGetStep step, std::string_view context) {
  steps.Add(step);
  if (request.on_step) request.on_step(step, context);
  if (request.log && request.log_steps)
    request.log->Log(sllCustom1, "WGet %: %", WGetStepName(step), context);
}

void WGet(THttpClientSocket& client, std::string_view address, const std::string& destination,
          const TWGetRequest& request, TWGetOutcome& outcome) {
  outcome = {};
  TDownload(client, address, request, outcome).Run(destination);
}

}  // namespace zorv
