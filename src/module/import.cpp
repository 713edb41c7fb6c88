#include <mutex>

#include "clients/server/login.h"
#include "common/base_dir.h"
#include "common/log_setup.h"
#include "common/temp_files.h"
#include "crypto/openssl.h"
#include "download/shared_process.h"
#include "module/functions.h"
#include "module/memcache/memcache_module.h"
#include "module/openidconnect/openid_module.h"
#include "module/pyldap/pyldap.h"
#include "module/text_signatures.h"
#include "module/wua/wua_module.h"
#include "platform/host.h"
#include "python/binding.h"

namespace zorv {
namespace {

// Gives the interpreter's library. A broken installation is also reported on standard output, where the
// programs that start the interpreter look for it.
std::string LoadLibraries(const std::string& base_dir) {
  try {
    LoadOpenSsl(base_dir);
    return FindInterpreterLibrary(base_dir);
  } catch (const std::exception& error) {
    WriteStandardOutput(std::string(error.what()) + "\n");
    throw;
  }
}

void AddSubmodule(TPythonModule& parent, TPythonModule submodule, const char* attribute = nullptr) {
  submodule.SetModuleVar("__version__", SplitOnce(ZORV_VERSION, "-").first);
  parent.SetModuleVar(attribute ? attribute : submodule.Name(), submodule);
}

TPythonModule CreateMainModule() {
  TPythonModule module("zorvlicences", "Native services for software deployment and inventory.",
                       kMainTextSignatures);
  module.AddFunctions(MainFunctions());
  AddRuntimeInfoFunctions(module);
  py::AddPowerRequestType(module);
  for (size_t i = 0; i < kLoginMethodNames.size(); ++i) module.SetModuleVar(kLoginMethodNames[i], i);
  module.SetModuleVar("__version__", ZORV_VERSION);
  module.SetModuleVar("pyldap", CreatePyLdapModule());
  AddSubmodule(module, CreateOpenIdConnectModule());
  AddSubmodule(module, CreateZorvMemcacheModule());
  AddSubmodule(module, CreatePyZorvWuaModule(), "zorvwua");
  return module;
}

// Runs when the interpreter ends: unlike a static's destructor, that is before Windows kills the other
// threads.
void Finalize() {
  DefaultLog().Log(sllDebug, "Finalization");
  CleanupTempFiles();
  PeerCacheFree();
}

void Initialize() {
  ConfigureLogging(GetCommandLineOption("loglevel", "l"));
  DefaultLog().Log(sllDebug, "Initialization");
  Py_AtExit(Finalize);
}

PyRef Import() {
  static std::once_flag initialized;
  std::call_once(initialized, Initialize);
  const std::string base_dir = GetZorvBaseDir();
  SetupPythonEngine(base_dir, LoadLibraries(base_dir));
  TPythonModule module = CreateMainModule();
  module.SetModuleVar("__file__", PathOfBinaryAt(&initialized));
  return ToPy(module);
}

}  // namespace
}  // namespace zorv

PyMODINIT_FUNC PyInit_zorvlicences() {
  try {
    return zorv::Import().Release();
  } catch (...) {
    zorv::SetPythonError("", PyExc_ImportError);
    return nullptr;
  }
}
