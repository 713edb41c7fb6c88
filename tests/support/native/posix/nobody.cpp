/*
 * Runs actions as another account in a forked child, and prepares files, links and pipes that such
 * an account might leave. Changing accounts and owners takes root's rights. AfterEachPlant goes
 * through the plants one by one, with the file from RootOnlyFile as the secret they must not
 * expose or alter.
 */
#include "native/posix/nobody.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "native/testing.h"
#include "platform/files.h"

namespace zorv {

TNobody::TNobody(const std::function<void()>& action) : child_(fork()) {
  if (child_ < 0) throw std::runtime_error("Unable to start a process of another account");
  if (child_ > 0) return;
  // The order matters: once the user id has changed, the process may no longer change its groups.
  // Setting the real, effective and saved ids together leaves no way back to root.
  if (setgroups(0, nullptr) != 0 || setresgid(kId, kId, kId) != 0 || setresuid(kId, kId, kId) != 0) _exit(2);
  action();
  _exit(0);
}

TNobody::~TNobody() {
  if (child_ <= 0) return;
  // The child may still be running its action; Wait then reaps it, so that no zombie stays.
  kill(child_, SIGKILL);
  Wait();
}

bool TNobody::Wait() {
  // Stays negative when there is no child to wait for, which makes the result false.
  int status = -1;
  while (child_ > 0 && waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  // A later Wait or the destructor must not touch this process id, which the system may give to
  // another process.
  child_ = -1;
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string RootOnlyFile(const TScratchFolder& folder, std::string_view name) {
  const std::string path = folder.Write(name, "root only");
  if (chmod(path.c_str(), 0600) != 0) throw std::runtime_error("Unable to protect " + path);
  return path;
}

std::string LinkOfNobodyToAPrivateFolder(const TScratchFolder& folder) {
  const std::string link = folder / "F/x";
  if (mkdir((folder / "private").c_str(), 0700) != 0 || mkdir((folder / "F").c_str(), 0777) != 0 ||
      symlink((folder / "private").c_str(), link.c_str()) != 0 ||
      lchown(link.c_str(), TNobody::kId, TNobody::kId) != 0)
    throw std::runtime_error("Unable to make another account's link at " + link);
  return link;
}

std::vector<TPlant> PlantsOfNobody(const std::string& path, const std::string& secret) {
  const uid_t id = TNobody::kId;
  // The lambdas hold copies of both paths, so the list may outlive the arguments.
  return {
      {"a link of another account",
       [=] { return symlink(secret.c_str(), path.c_str()) || lchown(path.c_str(), id, id); }},
      {"a pipe", [=] { return mkfifo(path.c_str(), 0666); }},
      {"a file of another account",
       [=] {
         StringToFile(path, "planted");
         return chown(path.c_str(), id, id);
       }},
  };
}

void AfterEachPlant(const std::vector<TPlant>& plants, const std::string& path, const std::string& secret,
                    const std::function<void()>& check) {
  for (const auto& [plant, make] : plants) {
    SCOPED_TRACE(plant);
    ASSERT_EQ(make(), 0);
    check();
    EXPECT_EQ(FileToString(secret), "root only");
    ASSERT_TRUE(RemoveFile(path));
  }
}

}  // namespace zorv
