// A child forked while the takers' threads of the parent's downloads wait for the next one.
#include <sys/wait.h>
#include <unistd.h>

#include "download/wget.h"
#include "native/http_server.h"
#include "native/testing.h"

// ThreadSanitizer would end a child forked from a process with threads at its first thread; the child here
// only downloads and ends.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
  return "die_after_fork=0";
}

namespace zorv {
namespace {

TEST(ForkedChild, DownloadsWithoutTheThreadsOfItsParent) {
  const std::string served(100'000, 'z');
  const TScratchFolder folder;
  const TTestServer server{[&](const TServedRequest&) { return Answer(200, served); }};
  // A file writer and a hasher take from the ring.
  const auto download = [&](const std::string& name) {
    THttpClientSocket client(TUri::Parse(server.Url()).value());
    TWGetOutcome outcome;
    WGet(client, "file", folder / name,
         {.hasher = THashKind::Sha3_256, .hash = HexDigest(THashKind::Sha3_256, served)}, outcome);
    return FileToString(outcome.path) == served;
  };
  ASSERT_TRUE(download("parent"));
  SleepBlocking(std::chrono::milliseconds(100));  // the threads are waiting again, as they do for a second
  const pid_t child = fork();
  if (child == 0) {
    alarm(30);  // a child that waits for threads it does not have dies of it
    try {
      _exit(download("child") && download("again") ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(FileToString(folder / "again"), served);
  EXPECT_TRUE(download("parent again"));
}

}  // namespace
}  // namespace zorv
