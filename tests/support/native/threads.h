// Threads as the system's own tools see them.
#pragma once

#include <cstddef>
#include <string>

#include "base/text.h"

namespace zorv {

// Of every thread of this process, in no order. Empty names are left out.
TStrings ThreadNames();
std::string CurrentThreadName();
// What the calling thread has reserved for its stack.
size_t CurrentThreadStackSize();

}  // namespace zorv
