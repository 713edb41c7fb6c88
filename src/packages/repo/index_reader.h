#pragma once

#include <string_view>

#include "common/packages_index.h"
#include "crypto/trust_store.h"
#include "packages/repo/filter.h"

namespace zorv {

struct TIndexReading {
  TIndexForm form = TIndexForm::Document;
  TIndexOptions parser;
  TX509Store* signers = nullptr;  // none: every entry is kept, and none is marked
  bool keep_untrusted = false;    // in the tree form only
};

// Parses an index text and drops the entries whose signer is not trusted. The tree form ignores the dates of
// certificates, and marks each entry with "trusted_signer". Only the fingerprint that an entry claims is
// judged, not its signature.
TJsonArray ReadIndexEntries(std::string_view text, const TIndexReading& reading);

}  // namespace zorv
