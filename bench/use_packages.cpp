// "verify FOLDER CERTIFICATE" or "search INDEX CERTIFICATE": what no Python function reaches.
#include "base/format.h"
#include "packages/package/verification.h"
#include "packages/repo/index.h"
#include "packages/repo/index_reader.h"
#include "platform/files.h"
#include "platform/host.h"

int main() {
  using namespace zorv;
  const TStrings arguments = HostArguments();
  // Both modes need the certificate, so it is read before the mode is looked at.
  const TZorvSignatureChecker checker(FileToString(arguments.at(3)));
  if (arguments.at(1) == "verify") {
    TZorvPackage package;
    package.ReadControl(arguments.at(2));
    WriteStandardOutput(CheckPackageSignature(package, checker));
  } else {
    // The reading holds a pointer into the checker, which must therefore outlive it. Any first
    // argument other than "verify" leads here.
    const TIndexReading reading{.form = TIndexForm::Tree, .signers = &checker.Store()};
    const TPackageIndex index(ReadIndexEntries(FileToString(arguments.at(2)), reading), reading.form);
    // Prints how many entries match, not the entries.
    WriteStandardOutput(Format("%", index.Search({.text = "TOOL", .newest_only = true}).size()));
  }
}
