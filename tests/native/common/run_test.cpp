#include "common/run.h"

#include "native/testing.h"
#include "platform/files.h"
#include "python.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

TEST(RunAndWait, MovesMoreThanAPipeHoldsInAllThreeDirections) {
  const TScratchFolder folder;
  folder.Write("here", "!");
  const std::string input(300'000, 'x');
  const std::string command = PythonCommand(
      "import sys; sys.stderr.write('e' * 300000); sys.stdout.write(sys.stdin.read() + open('here').read())");
  EXPECT_EQ(RunAndWait(command, {.child = {.input = input, .working_folder = folder.Path()}}), input + "!");
  EXPECT_EQ(RunAndWait(command, {.child = {.working_folder = folder.Path()}}), "!");
}

TEST(RunAndWait, FailuresCarryTheExitCodeAndTheErrorOutput) {
  try {
    RunAndWait(PythonCommand("import sys; sys.stderr.write('why'); sys.exit(5)"),
               {.child = {.input = std::string(300'000, 'x')}});
    FAIL();
  } catch (const EOSError& error) {
    EXPECT_EQ(error.Code(), 5);
    EXPECT_EQ(error.what(), "System error, (OS Code 5):\r\n" + SystemErrorText(5) + " : why");
  }
  EXPECT_THAT(ERROR_OF(RunAndWait("no-such-program x")), StartsWith("Unable to run no-such-program x: "));
}

TEST(RunAndWait, EndsTheChildOnTimeOutAndOnCancellation) {
  const std::string command = PythonCommand("import time; print('up', flush=True); time.sleep(600)");
  EXPECT_EQ(ERROR_OF(RunAndWait(command, {.timeout = 200ms})), "Timeout running " + command);

  bool started = false;
  const TRunOptions options{.on_output = [&](std::string_view output) { started = output.starts_with("up"); },
                            .is_canceled = [&] { return started; }};
  EXPECT_EQ(ERROR_OF(RunAndWait(command, options)), "Canceled by user: " + command);
}

TEST(RunAndWait, AGrandchildThatKeepsTheOutputOpenDoesNotHoldItForEver) {
  // The grandchild writes until nobody reads any more.
  const std::string command = PythonCommand(
      "import subprocess, sys; subprocess.Popen([sys.executable, '-Suc', "
      "'import time\\nwhile True: print(); time.sleep(0.1)'], stdout=sys.stdout)");
  EXPECT_EQ(ERROR_OF(RunAndWait(command, {.timeout = 1500ms})), "Timeout running " + command);
}

TEST(RunAndWait, SplitsCommandLinesWithoutAShell) {
  EXPECT_THAT(SplitCommandLine(R"( "a b"c  "" \\x\y \"q "d\\" $HOME;|)"),
              ElementsAre("a bc", "", R"(\\x\y)", "\"q", "d\\", "$HOME;|"));
}

}  // namespace
}  // namespace zorv
