/*
 * Finds this process's threads in a system snapshot and reads their descriptions, and measures the
 * calling thread's stack by walking its memory regions.
 */
#include "platform/windows/win32.h"
// After the system's headers.
#include <tlhelp32.h>

#include "native/threads.h"

namespace zorv {
namespace {

using TGetThreadDescription = HRESULT WINAPI(HANDLE, PWSTR*);

std::string DescriptionOf(HANDLE thread) {
  // Looked up at run time, once, because older Windows versions lack the function; every name is
  // then empty.
  static TGetThreadDescription* const get = FindKernelFunction<TGetThreadDescription>("GetThreadDescription");
  TLocalMemory<wchar_t> text;
  if (!get || FAILED(get(thread, text.Receive())) || !text) return "";
  return FromWide(text.Get());
}

}  // namespace

TStrings ThreadNames() {
  TStrings names;
  const THandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry{.dwSize = sizeof(THREADENTRY32)};
  for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry)) {
    // The snapshot holds the threads of all processes, whatever process id it is given.
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    const THandle thread(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID));
    // A thread that cannot be opened, perhaps because it has ended, counts as unnamed.
    if (std::string name = thread ? DescriptionOf(thread.Get()) : ""; !name.empty())
      names.push_back(std::move(name));
  }
  return names;
}

std::string CurrentThreadName() { return DescriptionOf(GetCurrentThread()); }

size_t CurrentThreadStackSize() {
  MEMORY_BASIC_INFORMATION here{};
  // A local variable lies on the stack, so its address leads to the stack's allocation.
  VirtualQuery(&here, &here, sizeof(here));
  size_t size = 0;
  MEMORY_BASIC_INFORMATION region{};
  // Committed, guard and merely reserved pages form separate regions with one allocation base.
  // Regions of 960, 12 and 52 KB, for example, add up to a stack of 1024 KB.
  for (auto* at = static_cast<char*>(here.AllocationBase);
       VirtualQuery(at, &region, sizeof(region)) && region.AllocationBase == here.AllocationBase;
       at += region.RegionSize) {
    size += region.RegionSize;
  }
  return size;
}

}  // namespace zorv
