/*
 * Puts a thin file system layer over SQLite's default one, forwarding its calls and marking, per
 * thread, the time in which a named file or the shared memory of our connections is opened. While
 * that mark stands, the system call that RouteSqliteOpens sets in the layer below leads to
 * OpenSqliteFile, which picks the way to open from the kind of name. SQLite passes up only an
 * error code, so the reason for a refusal waits in a thread-local text until TakeSqliteRefusal
 * collects it. The open and that collection must therefore run on the same thread.
 */
#include "common/sqlite_files.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "base/format.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

// A count, not a flag, so that the end of an inner scope leaves the mark of an outer one standing.
thread_local int opens_by_the_rule = 0;
thread_local std::string refusal;

// While SQLite opens a file of one of our connections on this thread. Its temporary files, which it names
// itself at random and makes exclusively, keep its own calls.
class TOpensByTheRule {
 public:
  // With `named` false this adds 0 and the destructor takes 0 away, so the mark stays as it was.
  explicit TOpensByTheRule(bool named) : named_(named) { opens_by_the_rule += named_; }
  TOpensByTheRule(const TOpensByTheRule&) = delete;
  TOpensByTheRule& operator=(const TOpensByTheRule&) = delete;
  ~TOpensByTheRule() { opens_by_the_rule -= named_; }

 private:
  int named_;
};

// SQLite names them after the database: "-journal", "-wal", "-shm", and "-mj" with eight hexadecimal digits
// for the super-journal of a transaction over several databases.
bool IsCompanion(std::string_view path) {
  const std::string_view name = FileName(path);
  if (name.ends_with("-journal") || name.ends_with("-wal") || name.ends_with("-shm")) return true;
  constexpr size_t kDigits = 9;
  // The length is tested first, as the subtraction would wrap around for a shorter name. In
  // "a.db-mj0A1B2C9D3", 16 characters long, the three at 16 - 9 - 3 = 4 are "-mj" and the nine
  // after them must all be hexadecimal.
  if (name.size() < kDigits + 3 || name.substr(name.size() - kDigits - 3, 3) != "-mj") return false;
  return std::ranges::all_of(name.substr(name.size() - kDigits),
                             [](char digit) { return std::isxdigit(static_cast<unsigned char>(digit)); });
}

// Our file: these methods, then the file of the layer below.
struct alignas(8) TRuledFile {
  // First in the struct, so that SQLite's pointer to it is also the pointer to the whole. The
  // alignment rounds the size up to a multiple of 8, which keeps the inner file behind it aligned
  // too.
  sqlite3_file own;
};

// Both files lie in one block, which SQLite allocates by the szOsFile that LayerOver gives; one
// TRuledFile further on starts the lower layer's file.
sqlite3_file* Inner(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<TRuledFile*>(file) + 1);
}

// Makes one function for each method named. Result and the argument types are deduced from the
// table field that the function is assigned to, so a signature is never written out here.
template <auto Method, class Result, class... Arguments>
Result Forward(sqlite3_file* file, Arguments... arguments) {
  sqlite3_file* inner = Inner(file);
  return (inner->pMethods->*Method)(inner, arguments...);
}

// The Unix layer opens the shared memory beside the database when it first maps it.
int MapShared(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
  // The mark that Open set is gone by the time of the first mapping, so it is set anew for this
  // call.
  const TOpensByTheRule by_the_rule(true);
  return Forward<&sqlite3_io_methods::xShmMap, int>(file, region, size, extend, memory);
}

// Fills in every method whatever the version. Where the lower file's version lacks one, forwarding
// would call through a pointer that may not be there; the version number keeps SQLite from calling
// it.
constexpr sqlite3_io_methods MethodsOfVersion(int version) {
  return {
      .iVersion = version,
      .xClose = Forward<&sqlite3_io_methods::xClose>,
      .xRead = Forward<&sqlite3_io_methods::xRead>,
      .xWrite = Forward<&sqlite3_io_methods::xWrite>,
      .xTruncate = Forward<&sqlite3_io_methods::xTruncate>,
      .xSync = Forward<&sqlite3_io_methods::xSync>,
      .xFileSize = Forward<&sqlite3_io_methods::xFileSize>,
      .xLock = Forward<&sqlite3_io_methods::xLock>,
      .xUnlock = Forward<&sqlite3_io_methods::xUnlock>,
      .xCheckReservedLock = Forward<&sqlite3_io_methods::xCheckReservedLock>,
      .xFileControl = Forward<&sqlite3_io_methods::xFileControl>,
      .xSectorSize = Forward<&sqlite3_io_methods::xSectorSize>,
      .xDeviceCharacteristics = Forward<&sqlite3_io_methods::xDeviceCharacteristics>,
      .xShmMap = MapShared,
      .xShmLock = Forward<&sqlite3_io_methods::xShmLock>,
      .xShmBarrier = Forward<&sqlite3_io_methods::xShmBarrier>,
      .xShmUnmap = Forward<&sqlite3_io_methods::xShmUnmap>,
      .xFetch = Forward<&sqlite3_io_methods::xFetch>,
      .xUnfetch = Forward<&sqlite3_io_methods::xUnfetch>,
  };
}

// By the version of the methods below, which SQLite reads to know which it may call.
constexpr sqlite3_io_methods kMethods[] = {MethodsOfVersion(1), MethodsOfVersion(2), MethodsOfVersion(3)};

// LayerOver stored the lower layer in pAppData, which makes that field ours alone to read.
sqlite3_vfs* Below(sqlite3_vfs* layer) { return static_cast<sqlite3_vfs*>(layer->pAppData); }

// The lower layer must get itself as the first argument, not ours, since it reads its own fields
// from that pointer.
template <auto Method, class Result, class... Arguments>
Result ForwardToBelow(sqlite3_vfs* layer, Arguments... arguments) {
  return (Below(layer)->*Method)(Below(layer), arguments...);
}

int Open(sqlite3_vfs* layer, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  // Both are cleared before anything can fail: null methods tell SQLite, and the test further
  // down, that there is nothing to close.
  file->pMethods = nullptr;
  sqlite3_file* inner = Inner(file);
  inner->pMethods = nullptr;
  int status = SQLITE_OK;
  {
    // SQLite passes a null name for a temporary file that the layer is to name itself, and such an
    // open stays unmarked.
    const TOpensByTheRule by_the_rule(name != nullptr);
    status = Below(layer)->xOpen(Below(layer), name, inner, flags, out_flags);
  }
  // SQLite closes a file whose methods are set even when its open failed.
  if (inner->pMethods) file->pMethods = &kMethods[std::clamp(inner->pMethods->iVersion, 1, 3) - 1];
  return status;
}

// Takes over the version of the layer below, so that SQLite asks for no method which that one
// lacks. The file size is the sum of both parts, the room that Inner relies on.
sqlite3_vfs LayerOver(sqlite3_vfs* below) {
  return {
      .iVersion = below->iVersion,
      .szOsFile = static_cast<int>(sizeof(TRuledFile)) + below->szOsFile,
      .mxPathname = below->mxPathname,
      .zName = "zorv-files",
      .pAppData = below,
      .xOpen = Open,
      .xDelete = ForwardToBelow<&sqlite3_vfs::xDelete>,
      .xAccess = ForwardToBelow<&sqlite3_vfs::xAccess>,
      .xFullPathname = ForwardToBelow<&sqlite3_vfs::xFullPathname>,
      .xDlOpen = ForwardToBelow<&sqlite3_vfs::xDlOpen>,
      .xDlError = ForwardToBelow<&sqlite3_vfs::xDlError>,
      .xDlSym = ForwardToBelow<&sqlite3_vfs::xDlSym>,
      .xDlClose = ForwardToBelow<&sqlite3_vfs::xDlClose>,
      .xRandomness = ForwardToBelow<&sqlite3_vfs::xRandomness>,
      .xSleep = ForwardToBelow<&sqlite3_vfs::xSleep>,
      .xCurrentTime = ForwardToBelow<&sqlite3_vfs::xCurrentTime>,
      .xGetLastError = ForwardToBelow<&sqlite3_vfs::xGetLastError>,
      .xCurrentTimeInt64 = ForwardToBelow<&sqlite3_vfs::xCurrentTimeInt64>,
      .xSetSystemCall = ForwardToBelow<&sqlite3_vfs::xSetSystemCall>,
      .xGetSystemCall = ForwardToBelow<&sqlite3_vfs::xGetSystemCall>,
      .xNextSystemCall = ForwardToBelow<&sqlite3_vfs::xNextSystemCall>,
  };
}

}  // namespace

// The layer is static because SQLite keeps the pointer that is registered. If a step throws,
// call_once counts it as not done and the next call tries again. Registering with 0 leaves the
// process's default layer as it is.
const char* SqliteFilesByTheRule() {
  static sqlite3_vfs layer;
  static std::once_flag registered;
  std::call_once(registered, [] {
    sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
    if (!below) throw EError("SQLite has no file system layer");
    RouteSqliteOpens(below);
    layer = LayerOver(below);
    if (sqlite3_vfs_register(&layer, 0) != SQLITE_OK) throw EError("Unable to register SQLite's file layer");
  });
  return layer.zName;
}

// A name that is no companion's is taken for the database itself. There an exclusive open goes
// before the other flags, and writing without `create` fails on a missing file instead of making
// one.
TFile OpenSqliteFile(const std::string& path, const TSqliteOpen& open) {
  const TAccess access = open.owner_only ? TAccess::OwnerOnly : TAccess::Default;
  if (!IsCompanion(path)) {
    if (open.exclusive) return TFile(path, TOpenMode::CreateNew, access);
    const TOpenMode mode = !open.write   ? TOpenMode::Read
                           : open.create ? TOpenMode::Update
                                         : TOpenMode::UpdateExisting;
    return TFile(path, mode, access);
  }
  // SQLite opens a journal that it found for writing without asking to create it; one that is made anew
  // instead of another's is empty, and so no journal to roll back.
  if (open.write) return TFile::OpenOwn(path, TFile::TOwnMode::Update, access);
  // Links are kept, so the place is that of the name itself. Ownership is asked of the file once
  // it is open, not of the name before.
  const TPlace place = TOpenFolder::PlaceOf(path, TLinks::Keep);
  TFile file(place.folder, place.name, TOpenMode::Read);
  if (!file.IsOwnIn(place.folder)) throw EError(Format("Unable to open %: it is another account's", path));
  return file;
}

bool IsSqliteOpenByTheRule() { return opens_by_the_rule > 0; }

// No exception may pass through SQLite's C code, so each standard one becomes a code and a kept
// text. Release gives the handle away; otherwise the TFile would close it on leaving.
TSqliteOpened OpenSqliteHandle(const std::string& path, const TSqliteOpen& open, int unknown) {
  try {
    return {.handle = std::move(OpenSqliteFile(path, open)).Release()};
  } catch (const ESystemError& error) {
    KeepSqliteRefusal(error.what());
    return {.error = error.Code()};
  } catch (const std::exception& error) {
    KeepSqliteRefusal(error.what());
    return {.error = unknown};
  }
}

void ReplaceSqliteSystemCall(sqlite3_vfs* layer, const char* name, void (*replacement)(),
                             void (*&original)()) {
  // Read before the replacement is set, as afterwards the same question would give the
  // replacement. It also means that the replacement finds `original` filled from its first call
  // on.
  original = layer->xGetSystemCall(layer, name);
  if (!original || layer->xSetSystemCall(layer, name, replacement) != SQLITE_OK)
    throw EError(Format("Unable to route SQLite's call %", name));
}

// Taking empties the text, so that a refusal is reported once. The connection also takes it before
// it opens, to drop one left from earlier.
std::string TakeSqliteRefusal() { return std::exchange(refusal, {}); }
void KeepSqliteRefusal(std::string text) { refusal = std::move(text); }

}  // namespace zorv
