// An interpreter with the sanitizers' run time linked in. Preloading that instead would also reach the
// servers and tools that the tests start.
#include <Python.h>

#include <cstdlib>

// The interpreter never frees all that it holds; the native tests are the ones checked for leaks.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "detect_leaks=0:allocator_may_return_null=1";
}

int main(int argc, char** argv) {
  setenv("PYTHONMALLOC", "malloc", 0);
  // The C++ run time must be loaded from the start for the sanitizer to intercept a throw.
  try {
    throw 0;
  } catch (int) {
  }
  return Py_BytesMain(argc, argv);
}
