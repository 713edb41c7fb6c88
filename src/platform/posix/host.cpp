#include "platform/host.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {

int64_t HostProcessId() { return getpid(); }

TStrings HostArguments() {
  const std::string command_line = FileToString("/proc/self/cmdline");
  std::vector<std::string_view> arguments = Split(command_line, std::string_view("\0", 1));
  if (command_line.ends_with('\0')) arguments.pop_back();
  return {arguments.begin(), arguments.end()};
}

std::string HostExecutablePath() {
  static const std::string kRunningProgram = "/proc/self/exe";
  const TStrings arguments = HostArguments();
  const std::string name = arguments.empty() ? "" : arguments.front();
  const TStrings folders =
      Contains(name, "/") ? TStrings{""} : StrSplit(GetEnvironment("PATH").value_or(""), ":");
  for (const std::string& folder : folders) {
    const std::string path = AbsolutePath(JoinPath({folder, name}));
    if (IsSameFile(path, kRunningProgram)) return path;
  }
  // The name was made up, or the current folder has changed since the start.
  return std::filesystem::read_symlink(kRunningProgram);
}

std::string PathOfBinaryAt(const void* address) {
  Dl_info info{};
  void* binary = nullptr;
  if (!dladdr1(address, &info, &binary, RTLD_DL_LINKMAP)) return {};
  const std::string_view name = static_cast<const link_map*>(binary)->l_name;
  return name.empty() ? HostExecutablePath() : AbsolutePath(name);
}

std::optional<std::string> GetEnvironment(const std::string& name) {
  const char* value = getenv(name.c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  if ((value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str())) < 0) {
    ThrowLastSystemError("Unable to set the environment variable", name);
  }
}

void WriteStandardOutput(std::string_view text) {
  if (!text.empty()) fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
}

std::string AnsiToUtf8(std::string_view bytes) { return std::string(bytes); }

}  // namespace zorv
