#include "download/wget_steps.h"

namespace zorv {
namespace {

constexpr std::string_view kStepNames[] = {"wgsUrlFile",
                                           "wgsFileName",
                                           "wgsHashed",
                                           "wgsAlreadExisting",
                                           "wgsFromCache",
                                           "wgsResume",
                                           "wgsHead",
                                           "wgsAbortResume",
                                           "wgsFromScratch",
                                           "wgsNewStream",
                                           "wgsDeleteFile",
                                           "wgsAlternateFromCache",
                                           "wgsAlternateLastPeer",
                                           "wgsAlternateBroadcast",
                                           "wgsAlternateGet",
                                           "wgsAlternateGetNext",
                                           "wgsAlternateSuccess",
                                           "wgsAlternateFailed",
                                           "wgsAlternateReset",
                                           "wgsAlternateAlreadyInCache",
                                           "wgsAlternateWrongSizeInCache",
                                           "wgsAlternateCopiedInCache",
                                           "wgsProgressive",
                                           "wgsProgressiveFailed",
                                           "wgsGet",
                                           "wgsLastMod",
                                           "wgsAlternateRename",
                                           "wgsAlternateFailedRename",
                                           "wgsAlternateFailedCopyInCache",
                                           "wgsLastModFailed"};
static_assert(std::size(kStepNames) == wgsLastModFailed + 1);

}  // namespace

std::string_view WGetStepName(TWGetStep step) { return kStepNames[step]; }

TStrings WGetStepsToArray(TWGetSteps steps) {
  TStrings names;
  for (size_t i = 0; i < std::size(kStepNames); ++i) {
    if (steps.Has(static_cast<TWGetStep>(i))) names.emplace_back(kStepNames[i]);
  }
  return names;
}

std::string WGetStepsToText(TWGetSteps steps, bool trim_prefix) {
  const std::string text = StrJoin(WGetStepsToArray(steps), ",");
  return trim_prefix ? ReplaceAll(text, "wgs", "") : text;
}

std::string_view WGetSource(TWGetSteps steps) {
  // After a reset, what the alternate source delivered was thrown away.
  if (steps.Has(wgsAlternateSuccess) && !steps.Has(wgsAlternateReset)) {
    return steps.Has(wgsAlternateFromCache) ? "LocalPeercache" : "Peercache";
  }
  if (steps.Has(wgsFromCache)) return "Localcache";
  return steps.Has(wgsAlreadExisting) ? "AlreadyExisting" : "Default";
}

}  // namespace zorv
