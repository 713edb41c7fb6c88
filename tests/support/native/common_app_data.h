#pragma once

#include <functional>
#include <string>

namespace zorv {

// Runs a test's body where the folder of this program in the common application data is the body's own, and
// missing at first. On Linux that is in a child process with a private mount of its own over that folder,
// since the folder cannot be moved and other runs of the tests may be using it.
void WithOwnProgramData(const std::function<void(const std::string& folder)>& body);

}  // namespace zorv
