/*
 * Keeps a table of named fuzz targets, which Register fills during static initialisation and
 * FindTarget reads, and runs a target with its expected errors swallowed.
 */
#include "target.h"

#include <map>

#include "base/errors.h"
#include "base/owners.h"
#include "common/temp_files.h"
#include "platform/files.h"

namespace zorv::fuzz {
namespace {

// Built at first use, so registrations in other source files may run in whichever order.
std::map<std::string_view, TTarget*>& Targets() {
  static std::map<std::string_view, TTarget*> targets;
  return targets;
}

}  // namespace

// A taken name keeps its first target and gives false.
bool Register(std::string_view name, TTarget* target) { return Targets().emplace(name, target).second; }

TTarget* FindTarget(std::string_view name) {
  const auto found = Targets().find(name);
  if (found == Targets().end()) throw EError("No fuzz target is named \"" + std::string(name) + '"');
  return found->second;
}

void Run(TTarget* target, std::string_view input) try { target(input); } catch (const EError&) {
}

const std::string& AsFile(std::string_view content) {
  static const std::string path = NewTempPath({.prefix = "fuzz"});
  // Destroyed before the path, which it still needs.
  static const TScopeExit remove([] { RemoveFile(path); });
  TFile(path, TOpenMode::Overwrite).Write(content);
  return path;
}

}  // namespace zorv::fuzz
