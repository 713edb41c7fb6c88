// The one entry through which the product fetches a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "download/download_process.h"
#include "download/http/http_context.h"

namespace zorv {

struct TZorvWgetOptions {
  std::string hash;  // the expected digest, in hexadecimal
  THttpSettings http;
  TSecret bearer_token;
  std::string extra_headers;
  int limit_bandwidth_mb = 0;             // per second
  std::shared_ptr<TMGetProcess> process;  // none: a connection of its own, and no peers
  // After a download through the process it is called once more, with a summary as the context.
  TOnStreamProgress on_print_progress;
  IProgressNotification* notification = nullptr;  // none: the default one
};

// What one call reports, also when it fails.
struct TZorvWgetTarget {
  std::string path;  // a file, a folder or empty; afterwards the file that was written
  TWGetSteps steps;  // those of a download through the process
};

// True when the file is there afterwards. A "file:" URL is copied, and a failed copy only gives false.
bool ZorvWget(std::string_view url, TZorvWgetTarget& target, const TZorvWgetOptions& options = {});

// The same through this machine's peer cache, which fetches the URL with these options. False when that
// cannot be done; only what the progress callback raises is passed on.
bool LocalPeerCacheWget(std::string_view url, TZorvWgetTarget& target, const TZorvWgetOptions& options);

struct TWgetAudit {
  std::string_view source_type;
  std::string_view source;
  std::string_view url;
  int64_t received = 0;
  int64_t start = 0;  // Unix seconds
  int64_t end = 0;
};

// Called on the downloading thread after each download from a network.
using TOnWgetAudit = void (*)(const TWgetAudit&);

// Gives the hook that it replaces.
TOnWgetAudit SetOnWgetAudit(TOnWgetAudit hook);

}  // namespace zorv
