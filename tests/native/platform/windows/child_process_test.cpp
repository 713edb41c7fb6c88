/*
 * Starts a Python child that reads the access lists of its own three standard handles, and
 * compares what it prints with the list expected for the current user.
 */
#include "platform/child_process.h"

#include "base/format.h"
#include "native/python.h"
#include "native/testing.h"
#include "platform/account.h"

namespace zorv {
namespace {

// Read back by the child from the handles that it inherited.
TEST(WindowsChildProcess, ItsPipesAreTheOwnersAlone) {
  // For n from 0 to 2, -10 - n selects standard input, output and error in turn.
  TChildProcess child(
      PythonCommand(
          "import ctypes as c; k = c.windll.kernel32; a = c.windll.advapi32; "
          "d = [c.c_void_p() for n in range(3)]; t = [c.c_wchar_p() for n in range(3)]; "
          "r = [a.GetSecurityInfo(c.c_void_p(k.GetStdHandle(-10 - n)), 6, 4, None, None, None, None, "
          "c.byref(d[n])) for n in range(3)]; "
          "[a.ConvertSecurityDescriptorToStringSecurityDescriptorW(d[n], 1, 4, c.byref(t[n]), None) "
          "for n in range(3)]; print(r, [each.value for each in t])"),
      {});
  std::optional<int32_t> exit_code;
  while (!exit_code) exit_code = child.Wait(std::chrono::seconds(1));
  EXPECT_EQ(*exit_code, 0) << child.ErrorOutput();
  // The single quotes belong to the expected text, because Python prints the strings of a list
  // with them.
  const std::string owner_only = Format("'D:P(A;OICI;FA;;;%)(A;OICI;FA;;;SY)'", GetCurrentUserSid());
  EXPECT_EQ(Trim(child.Output()), Format("[0, 0, 0] [%, %, %]", owner_only, owner_only, owner_only));
}

}  // namespace
}  // namespace zorv
