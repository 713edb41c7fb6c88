#pragma once

#include <memory>
#include <string>

#include "download/peers/agent.h"
#include "download/peers/cache_files.h"
#include "download/peers/partials.h"

namespace zorv {

// What a search by digest has found.
struct THolding {
  int status = 404;  // 200, or 406 for a file of another size than the one asked for
  bool partial = false;
  int id = 0;  // of a partial one
  std::string path;
  int64_t size = 0;
  std::shared_ptr<IHttpContent> content;
};

// All that an agent can give to others: finished files and growing ones.
class TPeerHoldings {
 public:
  explicit TPeerHoldings(TPeerAgent& agent);

  // Both go by the message's digest and size.
  THolding LocalFileName(const THttpPeerCacheMessage& message, bool use) const;
  // Its content, which counts as a reader of the growing file, comes only to one who will `read` it.
  THolding PartialFileName(const THttpPeerCacheMessage& message, bool read);
  // To serve it: a growing file, or else a finished one.
  THolding Find(const THttpPeerCacheMessage& message, bool read);

  TCacheFiles files;
  THttpPartials partials;

 private:
  TPeerAgent& agent_;
};

}  // namespace zorv
