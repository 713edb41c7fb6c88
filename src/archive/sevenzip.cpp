/*
 * Extracts an archive through the 7-Zip library, which reads and writes by calling back objects
 * made here. T7zReader finds a format that opens the file, then lists and checks the items;
 * TExtraction gives the library a TOutput for each file and commits the file when its item ends.
 * The callback objects keep their exceptions, and the callers raise them once the library has
 * returned. Without that step a failed read or write would look like a damaged archive.
 */
#include "archive/sevenzip.h"

#include <cstdio>
#include <exception>

#include "archive/extraction.h"
#include "archive/sevenzip_library.h"
#include "archive/zip.h"
#include "base/bytes.h"
#include "base/format.h"

namespace zorv {
namespace {

using namespace sevenzip;

// An object of ours in the library's hands. It outlives every use, so references need no count.
template <class Interface>
class TLent : public Interface {
 public:
  // Declared here and not in the interface, it comes after the library's methods in the table and
  // shifts none of them.
  virtual ~TLent() = default;

  TResult ZORV_STDCALL Query(const TGuid& id, void** object) override {
    const bool known = std::ranges::count(Interface::kIds, id) > 0;
    *object = known ? static_cast<Interface*>(this) : nullptr;
    return known ? kOk : kNoInterface;
  }
  uint32_t ZORV_STDCALL Hold() override { return 1; }
  uint32_t ZORV_STDCALL Release() override { return 1; }

  // To be called after the library returns, since its own result says only that work stopped.
  void RaiseKeptError() const {
    if (error_) std::rethrow_exception(error_);
  }

 protected:
  // No error may cross the library: the first is kept, and stops all further work.
  template <class Work>
  TResult Guard(Work work) {
    try {
      // After a first error later calls do nothing, so the kept error is the cause and not a
      // consequence.
      if (!error_) work();
    } catch (...) {
      error_ = std::current_exception();
    }
    return error_ ? kAborted : kOk;
  }

 private:
  std::exception_ptr error_;
};

class TInput : public TLent<IInput> {
 public:
  explicit TInput(const std::string& path) : file_(path, TOpenMode::Read), size_(file_.Size()) {}

  bool HasAt(int64_t position, std::string_view signature) const {
    std::string found(signature.size(), '\0');
    return file_.ReadAt(position, found) == found.size() && found == signature;
  }

  TResult ZORV_STDCALL Read(void* data, uint32_t size, uint32_t* count) override {
    uint32_t read = 0;
    const TResult result = Guard([&] {
      // A position past the end, which Seek allows, gives zero bytes, and the library takes that
      // as the end.
      if (position_ < size_)
        read = static_cast<uint32_t>(file_.ReadAt(position_, {static_cast<char*>(data), size}));
    });
    position_ += read;
    if (count) *count = read;
    return result;
  }

  TResult ZORV_STDCALL Seek(int64_t offset, uint32_t origin, uint64_t* position) override {
    constexpr auto kNegativeSeek = static_cast<TResult>(0x80070083);
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? position_ : size_;
    // With 100 bytes, seeking -100 from the end gives 0, and -101 is refused as before the start.
    // The second test keeps the sum from overflowing.
    if (offset < -base || offset > INT64_MAX - base) return kNegativeSeek;
    position_ = base + offset;
    if (position) *position = position_;
    return kOk;
  }

 private:
  TFile file_;
  int64_t size_;
  int64_t position_ = 0;
};

class TOutput : public TLent<IOutput> {
 public:
  TResult ZORV_STDCALL Write(const void* data, uint32_t size, uint32_t* count) override {
    const TResult result = Guard([&] {
      // Without an open file the bytes are dropped but counted as written.
      if (file) file->Write(ViewOfBytes(data, size));
    });
    if (count) *count = result == kOk ? size : 0;
    return result;
  }

  // Set only between TExtraction's OpenItem and a successful OnItemEnd.
  std::optional<TExtractedFile> file;
};

struct TItem {
  std::string name;
  bool is_folder = false;
  TDateTime modified;
};

std::string_view FaultText(int32_t fault) {
  switch (fault) {
    case 1: return "its compression method is not supported";
    case 3: return "CRC error";
    case 5: return "its data ends early";
    default: return "its data is damaged or encrypted";
  }
}

class TExtraction : public TLent<IExtractEvents> {
 public:
  TExtraction(std::vector<TItem> items, TOpenFolder root)
      : items_(std::move(items)), places_(std::move(root)) {}

  TResult Run(IArchive& archive) {
    // Some formats pass over their folders.
    for (const TItem& item : items_) {
      if (item.is_folder) places_.Prepare(item.name, true);
    }
    // With no list of indices, kAllItems asks for the whole archive; the 0 means extract, not
    // test.
    const TResult result = archive.Extract(nullptr, IArchive::kAllItems, 0, this);
    // A write error is the cause of what follows it, so it is raised first.
    output_.RaiseKeptError();
    RaiseKeptError();
    // A file still open never got its end, so this is no success even if the library says so.
    return output_.file ? kAborted : result;
  }

  TResult ZORV_STDCALL OpenItem(uint32_t index, IOutput** output, int32_t mode) override {
    *output = nullptr;
    return Guard([&] {
      // Kept because OnItemEnd is not told the index. An index out of range throws here and is
      // kept by Guard.
      item_ = items_.at(index);
      if (mode != 0 || item_.is_folder) return;
      output_.file.emplace(places_.Prepare(item_.name, false));
      *output = &output_;
    });
  }

  TResult ZORV_STDCALL OnItemEnd(int32_t fault) override {
    return Guard([&] {
      // This and the fault below throw before Commit, so an incomplete file is never put in place.
      output_.RaiseKeptError();
      if (fault != 0) throw EZipError(Format("Unable to extract %: %", item_.name, FaultText(fault)));
      if (output_.file) output_.file->Commit(item_.modified);
      output_.file.reset();
    });
  }

 private:
  std::vector<TItem> items_;
  TItemPlaces places_;
  TItem item_;
  TOutput output_;
};

class T7zReader {
 public:
  T7zReader(const T7zLib& library, const std::string& path) : library_(library), path_(path), input_(path) {
    if (!OpenInsideProgram() && !OpenAtStart()) {
      throw EZipError(Format("Unable to open %: it is damaged, encrypted or no archive", path));
    }
    // The library may open a damaged archive and report it only through these flags.
    if (library.Read([&](TVariant* value) { return archive_->ArchiveProperty(kErrorFlags, value); }).number !=
        0) {
      throw EZipError(Format("Unable to open %: it is damaged", path));
    }
  }

  void ExtractAll(TOpenFolder target) {
    // Items checks each name before Run writes anything, so one refused name stops the whole
    // extraction.
    const TResult result = TExtraction(Items(), std::move(target)).Run(*archive_);
    input_.RaiseKeptError();
    if (result != kOk) throw EZipError(Format("Unable to extract %: it is damaged or encrypted", path_));
  }

 private:
  bool Open(const TFormat& format, uint64_t search_limit) {
    archive_ = library_.NewReader(format);
    // An earlier attempt may have moved the position.
    input_.Seek(0, SEEK_SET, nullptr);
    const bool opened = archive_ && archive_->Open(&input_, &search_limit, &events_) == kOk;
    // A failed read must not pass for a wrong format, or the next one would be tried.
    input_.RaiseKeptError();
    return opened;
  }

  // An installer or self-extracting archive would otherwise be taken apart as a program.
  bool OpenInsideProgram() {
    // 8 MiB, the furthest into the program that a format may look for its start.
    constexpr uint64_t kLargestStub = 8 << 20;
    if (!input_.HasAt(0, "MZ")) return false;
    // Tried in this order until one opens; names that this library lacks are skipped.
    for (const std::string_view name : {"Nsis", "7z", "Rar5", "Rar", "zip", "Cab"}) {
      const auto format = std::ranges::find(library_.Formats(), name, &TFormat::name);
      if (format != library_.Formats().end() && Open(*format, kLargestStub)) return true;
    }
    return false;
  }

  // Tries the formats that both the signature and the extension speak for, then those with one of the two.
  bool OpenAtStart() {
    const std::string extension = ReplaceAll(FileExtension(path_), ".", "");
    std::vector<std::pair<int, const TFormat*>> candidates;
    for (const TFormat& format : library_.Formats()) {
      const bool signed_so = std::ranges::any_of(format.signatures, [&](const std::string& mark) {
        return input_.HasAt(format.signature_offset, mark);
      });
      // A file named x.zip with zip's signature scores 3, the signature alone 2, the extension
      // alone 1.
      const int merit = (signed_so ? 2 : 0) + (TextInListIgnoreCase(extension, format.extensions) ? 1 : 0);
      // Negated so that an ascending sort puts the best first.
      if (merit > 0) candidates.emplace_back(-merit, &format);
    }
    std::ranges::sort(candidates);
    return std::ranges::any_of(candidates, [&](const auto& candidate) { return Open(*candidate.second, 0); });
  }

  std::vector<TItem> Items() const {
    uint32_t count = 0;
    if (archive_->CountItems(&count) != kOk) throw EZipError("Unable to list the items of " + path_);
    std::vector<TItem> items;
    for (uint32_t index = 0; index < count; ++index) {
      const auto property = [&](TItemProperty which) {
        return library_.Read([&](TVariant* value) { return archive_->ItemProperty(index, which, value); });
      };
      TItem item{property(kPath).Text(), property(kIsFolder).number != 0, property(kModified).time};
      // A single compressed file need not record its name.
      if (item.name.empty() && !item.is_folder) item.name = WithoutExtension(FileName(path_));
      // Called only for its exception; Prepare splits the name again.
      SplitItemName(item.name, item.is_folder);
      items.push_back(std::move(item));
    }
    return items;
  }

  // Not owned, so the library must outlive the reader.
  const T7zLib& library_;
  std::string path_;
  TInput input_;
  TLent<IOpenEvents> events_;
  TArchive archive_;  // declared after what it uses, and so released before it
};

}  // namespace

void SevenzipExtractAll(const std::string& archive_path, const std::string& target,
                        const std::string& library_path, T7zTarget kind) {
  const T7zLib library(library_path);
  // Opened before the target is made, so an unreadable archive leaves no new folder behind.
  T7zReader reader(library, archive_path);
  TOpenFolder folder = [&] {
    try {
      EnsureFolder(target);
      return TOpenFolder(target);
    } catch (const EForeignLink&) {
      throw EZipError(Format("Unable to extract % into %: it is a link", archive_path, target));
    }
  }();
  // Asked of the opened folder and not of its path, so a later change of the name makes no
  // difference.
  if (kind == T7zTarget::Default && !folder.IsOwnedByThisAccount())
    throw EZipError(
        Format("Unable to extract % into %: it belongs to another account", archive_path, target));
  reader.ExtractAll(std::move(folder));
}

}  // namespace zorv
