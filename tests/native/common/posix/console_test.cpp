// The test library can capture standard output only where that is a descriptor.
#include <thread>

#include "common/log_setup.h"
#include "common/progress.h"
#include "native/testing.h"

namespace zorv {
namespace {

TEST(Console, ProgressDrawsWhatHasChanged) {
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(210)); };
  testing::internal::CaptureStdout();
  const auto step = TDefaultProgressNotification().StartStep("Title", "work", 5'000'000'000);
  pause();
  step->Progress(3'000'000'000, -1);
  pause();
  step->Progress(3'000'000'000, -1);
  step->Finish();
  step->Finish();
  EXPECT_EQ(ReplaceAll(testing::internal::GetCapturedStdout(), "\r" + std::string(78, ' ') + "\r", "|"),
            "Title\n|\r  work...|\r  work (3000000000 of 5000000000)|  work Done\n");
}

TEST(Console, LoggersWriteTheirLines) {
  TLogFamily family("TTestLog");
  testing::internal::CaptureStdout();
  SetLogFamilyLevel(family, "debug", "name", "/logs");
  Log("quiet", LogLevel::Info);
  Log("loud", LogLevel::Error);
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::MatchesRegex("\\[DEBUG] Logging TTestLog with level=debug to /logs/name.log\n"
                                    "[-0-9]{10} [:0-9]{8} \\[ERROR] loud\n"));
}

}  // namespace
}  // namespace zorv
