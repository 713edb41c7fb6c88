// The entry point for libFuzzer. ZORV_FUZZ_TARGET names the target.
#include <cstdint>
#include <cstdlib>

#include "target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const name = std::getenv("ZORV_FUZZ_TARGET");
  static zorv::fuzz::TTarget* const target = zorv::fuzz::FindTarget(name ? name : "");
  zorv::fuzz::Run(target, {reinterpret_cast<const char*>(data), size});
  return 0;
}
