// What the Windows file code decides from the numbers that the system gives it, apart from the calls, so that
// both targets test it.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace zorv {

// By an entry's attributes and reparse tag. Links and junctions stand for another name, and the tag says so;
// other reparse points, such as deduplicated files, cloud placeholders and projected folders, are what they
// seem, so that a tree of them is entered and removed like any other.
TFileKind KindOfEntry(uint32_t attributes, uint32_t reparse_tag);

// Whether a system error means only that this system or file system lacks an information class, so that an
// older class may serve instead: the removal with POSIX semantics, the listing with file ids.
bool LacksInformationClass(uint32_t error);

}  // namespace zorv
