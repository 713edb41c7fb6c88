// Another account at work beside the module: the unprivileged uid and gid 65534, with no other group.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zorv {

// Runs the action in a child process of that account, from the moment it is made until the action returns or
// the object goes, which ends the child. The action may use system calls only, since the test's other threads
// may hold locks that the child never sees released.
class TNobody {
 public:
  static constexpr uid_t kId = 65534;

  explicit TNobody(const std::function<void()>& action);
  TNobody(const TNobody&) = delete;
  TNobody& operator=(const TNobody&) = delete;
  ~TNobody();

  // Waits for the action to return; false when the child failed to change its account.
  bool Wait();

 private:
  pid_t child_ = -1;
};

class TScratchFolder;

// A file in the folder that only root may read, with "root only" in it; its path.
std::string RootOnlyFile(const TScratchFolder& folder, std::string_view name);

// That account's link "F/x" in a folder "F" that all may write to, leading to the empty folder "private"
// that only root may enter; its path.
std::string LinkOfNobodyToAPrivateFolder(const TScratchFolder& folder);

// One way for that account to leave something at a name: `make` answers 0 once it is there.
struct TPlant {
  const char* what;
  std::function<int()> make;
};
// Its link to the secret, a pipe, and a file of its own, each at the path.
std::vector<TPlant> PlantsOfNobody(const std::string& path, const std::string& secret);
// Leaves each plant at the path in turn and runs `check`. Then the secret must still hold "root only", and
// what is at the path is removed for the next.
void AfterEachPlant(const std::vector<TPlant>& plants, const std::string& path, const std::string& secret,
                    const std::function<void()>& check);

}  // namespace zorv
