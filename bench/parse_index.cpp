// Parses an index file and prints its count of records. No Python function reaches the parser alone.
#include "base/format.h"
#include "common/packages_index.h"
#include "platform/files.h"
#include "platform/host.h"

int main() {
  using namespace zorv;
  WriteStandardOutput(Format("%\n", ParsePackagesIndexToJson(FileToString(HostArguments().at(1))).size()));
}
