#include "clients/server/background_request.h"

#include "common/log.h"
#include "crypto/random.h"
#include "download/http/responses.h"

namespace zorv {
namespace {

constexpr size_t kStackSize = 4 << 20;

}  // namespace

TServerRequestThread::TServerRequestThread(const TZorvServer& source, TBackgroundRequest request)
    : request_(std::move(request)) {
  server_.Assign(source);
  outcome_->id = RandomUuid();
  thread_ = TThread({.name = Name(), .stack_size = kStackSize}, [this] { Run(); });
}

TServerRequestThread::~TServerRequestThread() {
  outcome_->canceled = true;
  thread_.Join();
}

std::string TServerRequestThread::Name() {
  return Format("ServerRequest % %", MaskUrlPassword(server_.GetBaseURL()), request_.action);
}

bool TServerRequestThread::AsksTheSameAs(const TBackgroundRequest& other) const {
  return request_.method == other.method && request_.action == other.action &&
         request_.query.Text() == other.query.Text() && request_.content == other.content;
}

THttpResponse TServerRequestThread::Ask() {
  try {
    return server_.HttpRequest({.action = request_.action,
                                .query = request_.query,
                                .method = request_.method,
                                .content = request_.content});
  } catch (const std::exception& error) {
    return HttpClientErrorResponse(server_.GetBaseURL() + request_.action, error);
  }
}

void TServerRequestThread::Run() {
  const TLogScope scope(DefaultLog(), "%", Name());
  const auto start = std::chrono::steady_clock::now();
  outcome_->response = Ask();
  outcome_->duration = std::chrono::steady_clock::now() - start;
  if (!request_.on_finished) return;

  const auto event = [outcome = outcome_, on_finished = request_.on_finished] {
    if (!outcome->canceled) on_finished(outcome->id, outcome->response);
  };
  try {
    request_.dispatch ? request_.dispatch(event) : event();
  } catch (const std::exception& error) {
    DefaultLog().Log(sllError, "The event of request % failed: %", request_.action, error.what());
  }
}

std::shared_ptr<TServerRequestThread> HttpRequestAsync(const TZorvServer& server, TBackgroundRequest request,
                                                       std::shared_ptr<TServerRequestThread> previous) {
  if (previous && previous->AsksTheSameAs(request)) return previous;
  return std::make_shared<TServerRequestThread>(server, std::move(request));
}

}  // namespace zorv
