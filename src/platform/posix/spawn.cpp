#include "platform/posix/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "base/owners.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

// Changing this process's own would race with the threads that read it meanwhile.
TStrings EnvironmentWith(const TEnvironmentChanges& variables) {
  TStrings entries;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view name = SplitOnce(*entry, "=").first;
    if (std::ranges::none_of(variables, [&](const auto& variable) { return variable.first == name; }))
      entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> PointersTo(TStrings& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

pid_t Spawn(TStrings arguments, const std::string& folder, std::array<int, 3> streams,
            const TEnvironmentChanges& variables) {
  const std::vector<char*> pointers = PointersTo(arguments);
  TStrings environment = variables.empty() ? TStrings() : EnvironmentWith(variables);
  const std::vector<char*> environment_pointers = PointersTo(environment);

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
                          : posix_spawnp(&id, pointers[0], &actions, &attributes, pointers.data(),
                                         variables.empty() ? environ : environment_pointers.data()));
  return id;
}

}  // namespace zorv
