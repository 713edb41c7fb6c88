#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "clients/server/server.h"
#include "platform/threads.h"

namespace zorv {

struct TBackgroundRequest {
  std::string action;
  TQuery query;
  std::string method = "GET";
  std::string content;  // JSON
  std::function<void(const std::string& request_id, const THttpResponse& response)> on_finished;
  // Called on the request's thread, to queue `on_finished` for the owner's; it must not wait for it. Without
  // one, the event runs on the request's thread.
  std::function<void(std::function<void()> event)> dispatch;
};

// One request on a thread and a connection of its own. Freeing it waits for the thread, and cancels an event
// that has not run yet.
class TServerRequestThread {
 public:
  TServerRequestThread(const TZorvServer& source, TBackgroundRequest request);
  ~TServerRequestThread();

  const std::string& RequestId() const { return outcome_->id; }
  bool AsksTheSameAs(const TBackgroundRequest& other) const;

  // These two are final once the event has been dispatched.
  const THttpResponse& Response() const { return outcome_->response; }
  std::chrono::steady_clock::duration Duration() const { return outcome_->duration; }

 private:
  // The queued event may outlive the thread's object.
  struct TOutcome {
    std::string id;
    THttpResponse response;
    std::chrono::steady_clock::duration duration{};
    std::atomic<bool> canceled = false;
  };

  // Also the thread's.
  std::string Name();
  THttpResponse Ask();
  void Run();

  TZorvServer server_;
  const TBackgroundRequest request_;
  const std::shared_ptr<TOutcome> outcome_ = std::make_shared<TOutcome>();
  TThread thread_;
};

// Starts the request, unless `previous` is for the same one: then that is given back.
std::shared_ptr<TServerRequestThread> HttpRequestAsync(const TZorvServer& server, TBackgroundRequest request,
                                                       std::shared_ptr<TServerRequestThread> previous = {});

}  // namespace zorv
