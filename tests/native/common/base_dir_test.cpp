/*
 * Checks, by tables of cases, how a command-line option is found and how the base folder follows
 * from the host program's path.
 */
#include "common/base_dir.h"

#include "native/testing.h"

namespace zorv {
namespace {

TEST(BaseDir, ReadsOptions) {
  // The first argument is the program and is skipped, so a lone --loglevel=a gives "absent".
  const std::pair<TStrings, std::string> cases[] = {
      {{"p", "/loglevel=a=b"}, "a=b"},
      {{"p", "x", "--loglevel=\"a b\"", "-lc"}, "a b"},
      {{"p", "-l", "-x"}, "-x"},
      {{"p", "-loglevel=debug"}, "oglevel=debug"},
      {{"p", "--LOGLEVEL=a", "-l"}, "absent"},
      {{"--loglevel=a"}, "absent"},
  };
  for (const auto& [arguments, value] : cases)
    EXPECT_EQ(FindOption(arguments, "loglevel", "l", "absent"), value);
}

TEST(BaseDir, IsFoundFromTheHostProgram) {
  // Folder names match in any case. DLLs\Bin is stripped whole, but bin\DLLs loses only its last
  // part.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(C:\zorv\python.exe)", R"(C:\zorv)"},
      {R"(C:\zorv\SCRIPTS\python.exe)", R"(C:\zorv)"},
      {R"(C:\zorv\DLLs\Bin\python.exe)", R"(C:\zorv)"},
      {R"(C:\zorv\bin\DLLs\python.exe)", R"(C:\zorv\bin)"},
      {R"(c:\program files (x86)\pyscripter\ide.exe)", R"(C:\Program Files (x86)\zorv)"},
  };
  for (const auto& [program, folder] : cases) EXPECT_EQ(BaseDirOfExecutable(program), folder);
}

}  // namespace
}  // namespace zorv
