#pragma once

#include <string>
#include <string_view>

namespace zorv::fuzz {

using TTarget = void(std::string_view input);

bool Register(std::string_view name, TTarget* target);
// Raises for an unknown name.
TTarget* FindTarget(std::string_view name);
// A reader may refuse its input with an EError. Any other exception is a finding.
void Run(TTarget* target, std::string_view input);

// For readers that take a path. The file lasts until the next call.
const std::string& AsFile(std::string_view content);

}  // namespace zorv::fuzz

// Starts the body of the target whose seeds lie in fuzz/seeds/NAME/. Its argument is `input`.
#define ZORV_FUZZ(name)                                                       \
  static void Fuzz_##name(std::string_view input);                            \
  static const bool kHas_##name = ::zorv::fuzz::Register(#name, Fuzz_##name); \
  static void Fuzz_##name(std::string_view input)
