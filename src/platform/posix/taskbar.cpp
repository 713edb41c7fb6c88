#include "platform/taskbar.h"

#include "base/errors.h"

namespace zorv {

std::vector<TTaskBarPinnedItem> ListTaskbarPins() { throw ENotAvailable("The taskbar"); }
void PinToTaskbar(const std::string&, bool) { throw ENotAvailable("The taskbar"); }

}  // namespace zorv
