// The programs that the current user has pinned to the taskbar. Not available on Linux.
#pragma once

#include <string>
#include <vector>

namespace zorv {

struct TTaskBarPinnedItem {
  std::string name;
  std::string path;  // of its link
};

std::vector<TTaskBarPinnedItem> ListTaskbarPins();

// When the shell will not unpin the path, the first pin that is named like the file goes.
void PinToTaskbar(const std::string& program_path, bool pin);

}  // namespace zorv
