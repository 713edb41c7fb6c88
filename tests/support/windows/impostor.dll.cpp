// Stands in for a library that must not be loaded, or that lacks the functions of its name.
#include "platform/windows/win32.h"

#include "platform/host.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) zorv::WriteStandardOutput("impostor loaded\n");
  return TRUE;
}
