#include "platform/posix/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "base/owners.h"
#include "platform/system_error.h"

namespace zorv {

pid_t Spawn(TStrings arguments, const std::string& folder, std::array<int, 3> streams) {
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  const TScopeExit release([&] {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  });
  const auto check = [&](int error) {
    if (error != 0) throw ESystemError("Unable to run " + StrJoin(arguments, " "), error);
  };
  for (int target = 0; target < 3; ++target) {
    check(posix_spawn_file_actions_adddup2(&actions, streams[target], target));
  }
  check(posix_spawn_file_actions_addclosefrom_np(&actions, 3));
  if (!folder.empty()) check(posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()));
  // The interpreter ignores signals that programs expect to end them.
  sigset_t signals;
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t id = 0;
  check(arguments.empty() ? ENOENT
                          : posix_spawnp(&id, pointers[0], &actions, &attributes, pointers.data(), environ));
  return id;
}

}  // namespace zorv
