/*
 * Runs one named thread that records its own name and stack size, then compares both with the
 * request.
 */
#include "platform/threads.h"

#include "native/testing.h"
#include "native/threads.h"

namespace zorv {
namespace {

TEST(Threads, CarryTheirNameAndStack) {
  const std::string given = "zorv-named-thread";
  std::string name;
  size_t stack_size = 0;
  TStrings all;
  TThread thread({.name = given, .stack_size = 4 << 20}, [&] {
    name = CurrentThreadName();
    stack_size = CurrentThreadStackSize();
    all = ThreadNames();
  });
  // The thread writes the captured locals without a lock, so they are read only after it has
  // ended.
  thread.Join();
  // Linux keeps the first 15 bytes.
  EXPECT_GE(name.size(), 15u);
  EXPECT_THAT(given, StartsWith(name));
  EXPECT_THAT(all, testing::Contains(name));
  EXPECT_GE(stack_size, 4u << 20);
  EXPECT_THAT(ThreadNames(), testing::Not(testing::Contains(name)));
}

}  // namespace
}  // namespace zorv
