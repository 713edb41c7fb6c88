#include "winupdate/supersedence.h"

#include <map>
#include <set>

namespace zorv {
namespace {

constexpr int kDeepestLevel = 15;

bool IsInstalled(const TScannedUpdate& update) { return update.status["installed"] == TJson(true); }

struct TMarker {
  void Follow(const TScannedUpdate& update, int level, bool superseder_installed) {
    for (const TJson& id : update.record["superseded_update_ids"].Items()) {
      // Marks only accumulate, so a second visit would change nothing; cumulative updates make billions.
      if (!seen.emplace(id.AsText(), level, superseder_installed).second) continue;
      if (level > kDeepestLevel) {
        on_too_deep(update.status["update_id"].AsText());
      } else {
        SetStatusSupersed(level, id.AsText(), superseder_installed);
      }
    }
  }

  void SetStatusSupersed(int level, const std::string& id, bool superseder_installed) {
    for (TScannedUpdate* update : by_id[id]) {
      const bool installed = IsInstalled(*update);
      if (!installed || superseder_installed) update->status.Set("status", "SUPERSEDED");
      superseder_installed = superseder_installed || installed;
      Follow(*update, level + 1, superseder_installed);
    }
  }

  const std::function<void(const std::string&)>& on_too_deep;
  std::map<std::string, std::vector<TScannedUpdate*>> by_id;
  std::set<std::tuple<std::string, int, bool>> seen;
};

}  // namespace

void MarkSuperseded(std::span<TScannedUpdate> updates,
                    const std::function<void(const std::string&)>& on_too_deep) {
  TMarker marker{on_too_deep};
  for (TScannedUpdate& update : updates) {
    const std::string key = update.status["update_id"].AsText();
    marker.by_id[key.substr(0, key.find('_'))].push_back(&update);
  }
  for (const TScannedUpdate& update : updates) {
    if (IsInstalled(update) || update.status["status"] == TJson("PENDING"))
      marker.Follow(update, 0, IsInstalled(update));
  }
}

}  // namespace zorv
