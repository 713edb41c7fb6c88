#pragma once

#include <string>

// The calling convention of the system's own libraries, and of those that follow COM.
#ifdef _WIN32
#define ZORV_STDCALL __stdcall
#else
#define ZORV_STDCALL
#endif

namespace zorv {

// A DLL or shared object. It stays loaded until the process ends, so its functions outlive this object.
class TSharedLibrary {
 public:
  // Loads exactly this file, never one of the search path; on Windows, what it needs in turn comes from its
  // own folder, the program's or the system's. Raises "Unable to load <path>: ...".
  explicit TSharedLibrary(const std::string& path);

  // Null when the library has no such function: Find<int(const char*)>("puts").
  template <class Function>
  Function* Find(const char* name) const {
    return reinterpret_cast<Function*>(FindAddress(name));
  }

 private:
  void* FindAddress(const char* name) const;

  void* handle_;
};

}  // namespace zorv
