#include "download/peers/holdings.h"

namespace zorv {
namespace {

class TFileContent : public IHttpContent {
 public:
  explicit TFileContent(TFile file) : file_(std::move(file)) {}

  size_t Read(int64_t position, std::span<char> buffer) override {
    const size_t count = file_.ReadAt(position, buffer);
    if (count == 0) throw EHttpPeerCache(Format("% has shrunk", file_.Path()));
    return count;
  }

  const TFile* File() const override { return &file_; }

 private:
  const TFile file_;
};

THolding Judge(const TPeerAgent& agent, std::string_view search, const THttpPeerCacheMessage& message,
               THolding found) {
  if (found.path.empty()) {
    agent.Verbose("%: none", search);
    return found;
  }
  const std::string id = found.partial ? Format(" id=%", found.id) : "";
  agent.Verbose("%: %% size=% msg: size=% start=% end=%", search, found.path, id, found.size, message.size,
                message.range_start, message.range_end);
  found.status = message.size == 0 || message.size == found.size ? 200 : 406;
  return found;
}

}  // namespace

TPeerHoldings::TPeerHoldings(TPeerAgent& agent)
    : files(agent.settings, agent.log),
      partials(agent.Has(pcoVerboseLog) ? &agent.log : nullptr),
      agent_(agent) {}

THolding TPeerHoldings::LocalFileName(const THttpPeerCacheMessage& message, bool use) const {
  THolding found;
  if (std::optional<TFile> file = files.Open(message.hash, use)) {
    found = {.path = file->Path(), .size = file->Size()};
    found.content = std::make_shared<TFileContent>(std::move(*file));
  }
  return Judge(agent_, "LocalFileName", message, std::move(found));
}

THolding TPeerHoldings::PartialFileName(const THttpPeerCacheMessage& message, bool read) {
  const std::shared_ptr<THttpPartial> partial = partials.Find(message.hash);
  THolding found;
  if (partial) {
    found = {.partial = true, .id = partial->id, .path = partial->File()->Path(), .size = partial->full_size};
  }
  found = Judge(agent_, "PartialFileName", message, std::move(found));
  if (found.status == 200 && read) {
    found.content = partials.Associate(partial, agent_.log, {.hold_back_last_byte = message.IsDirect()});
  }
  return found;
}

THolding TPeerHoldings::Find(const THttpPeerCacheMessage& message, bool read) {
  const THolding growing = PartialFileName(message, read);
  if (growing.status == 200) return growing;
  const THolding finished = LocalFileName(message, true);
  return finished.status == 404 ? growing : finished;
}

}  // namespace zorv
