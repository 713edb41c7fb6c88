#include "packages/repo/index_reader.h"

#include <unordered_map>

namespace zorv {

TJsonArray ReadIndexEntries(std::string_view text, const TIndexReading& reading) {
  const bool tree = reading.form == TIndexForm::Tree;
  TJsonArray parsed =
      (tree ? ParsePackagesIndexToJson : ParsePackagesIndexToDocVariant)(text, reading.parser);
  if (!reading.signers) return parsed;

  std::unordered_map<std::string, bool> verdicts;
  const auto is_trusted = [&](const std::string& fingerprint) {
    const auto [verdict, is_new] = verdicts.try_emplace(fingerprint, false);
    if (const TX509Certificate* signer = is_new ? reading.signers->FindCertificate(fingerprint) : nullptr) {
      verdict->second = reading.signers->IsTrusted({*signer}, tree).trusted;
    }
    return verdict->second;
  };

  IProgressNotification* step = reading.parser.progress;
  if (step) step->Update("Filtering Packages index", 0, std::ssize(parsed));
  TJsonArray kept;
  int64_t count = 0;
  for (TJson& entry : parsed) {
    if (step && ++count % (tree ? 200 : 1000) == 0) step->Progress(count, -1);
    const bool trusted = is_trusted(entry["signer_fingerprint"].AsText());
    if (tree) entry.Set("trusted_signer", trusted);
    if (trusted || (tree && reading.keep_untrusted)) kept.push_back(std::move(entry));
  }
  return kept;
}

}  // namespace zorv
