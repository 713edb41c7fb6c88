// The pieces of the Windows file code that reach an entry through a handle, with the forms that its tests
// choose themselves, since Wine and most volumes serve only one of them.
#pragma once

#include "platform/windows/win32.h"

#include <string>
#include <vector>

#include "platform/files.h"

namespace zorv {

// At once, even while a scanner or indexer holds the file open (Windows 10 of 2018 and later, NTFS), or
// once the last holder closes it, which leaves its folder not empty until then.
enum class TDeletion { AtOnce, OnLastClose };

// Through the entry's own handle, opened for deletion. As on POSIX, being read-only does not protect from
// removal. False with the system's error.
bool DeleteOpenEntry(HANDLE entry, TDeletion deletion);
// At once where the system and the volume can, else on the last close.
bool DeleteOpenEntry(HANDLE entry);

// With the entries' file ids, or without, as some network redirectors serve only.
enum class TListing { WithIds, Plain };

// Of a folder opened for listing, from its start, sorted by name, without "." and "..". Raises ESystemError.
std::vector<TFolderEntry> ListOpenFolder(HANDLE folder, const std::string& path, TListing listing);

}  // namespace zorv
