// The decisions of a download, as callers and logs see them.
#pragma once

#include <string>
#include <string_view>

#include "base/enum_set.h"
#include "base/text.h"

namespace zorv {

// Callers see these names, in this order and spelling.
enum TWGetStep {
  wgsUrlFile,
  wgsFileName,
  wgsHashed,
  wgsAlreadExisting,
  wgsFromCache,
  wgsResume,
  wgsHead,
  wgsAbortResume,
  wgsFromScratch,
  wgsNewStream,
  wgsDeleteFile,
  wgsAlternateFromCache,
  wgsAlternateLastPeer,
  wgsAlternateBroadcast,
  wgsAlternateGet,
  wgsAlternateGetNext,
  wgsAlternateSuccess,
  wgsAlternateFailed,
  wgsAlternateReset,
  wgsAlternateAlreadyInCache,
  wgsAlternateWrongSizeInCache,
  wgsAlternateCopiedInCache,
  wgsProgressive,
  wgsProgressiveFailed,
  wgsGet,
  wgsLastMod,
  wgsAlternateRename,
  wgsAlternateFailedRename,
  wgsAlternateFailedCopyInCache,
  wgsLastModFailed,
};

using TWGetSteps = TEnumSet<TWGetStep>;

std::string_view WGetStepName(TWGetStep step);
TStrings WGetStepsToArray(TWGetSteps steps);
// Joined by ",", and when asked without "wgs".
std::string WGetStepsToText(TWGetSteps steps, bool trim_prefix);

// "LocalPeercache", "Peercache", "Localcache", "AlreadyExisting" or "Default".
std::string_view WGetSource(TWGetSteps steps);

}  // namespace zorv
