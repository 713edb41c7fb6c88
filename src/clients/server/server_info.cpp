#include "base/owners.h"
#include "clients/server/json_requests.h"
#include "common/log.h"
#include "crypto/password_rules.h"

namespace zorv {
namespace {

constexpr std::chrono::seconds kPingPeriod{5};
constexpr const char* kFlagsOnByDefault[] = {"kirn_enable", "zorvwua_enable", "reporting_enable",
                                             "repo_rules_enable", "repo_sync_enable"};

}  // namespace

TJson TZorvServer::Ping(std::chrono::milliseconds timeout, bool with_version) {
  const std::lock_guard lock(request_lock_);
  const TScopeExit restore([this, usual = settings_.timeout_ms] {
    settings_.timeout_ms = usual;
    if (usual > 0) client_.Options().timeout = std::chrono::milliseconds(usual);
  });
  if (timeout.count() > 0) settings_.timeout_ms = static_cast<int32_t>(timeout.count());
  TJson answer;
  try {
    answer = JsonGetSO(*this, "ping", {{"with_version", with_version ? 1 : 0}});
  } catch (const EError& error) {
    DefaultLog().Log(sllDebug, "Ping failed: %", error.what());
  }
  if (SaysSuccess(answer)) server_uuid_ = answer["result"]["uuid"].AsText();
  reachable_ = SaysSuccess(answer) && !server_uuid_.empty();
  return answer;
}

std::string TZorvServer::GetServerUUID() {
  const std::lock_guard lock(request_lock_);
  if (server_uuid_.empty()) Ping();
  return server_uuid_;
}

bool TZorvServer::IsServerReachable() {
  const std::lock_guard lock(request_lock_);
  if (const auto now = std::chrono::steady_clock::now(); !pinged_at_ || now - *pinged_at_ > kPingPeriod) {
    pinged_at_ = now;
    Ping({}, true);
  }
  return reachable_;
}

TJsonObject TZorvServer::GetGlobalConfig() {
  const std::lock_guard lock(request_lock_);
  if (!global_config_.empty()) return global_config_;
  const TJson answer = JsonGetDV(*this, {"api/v3/global_config"}).document;
  if (!SaysSuccess(answer)) return {};
  global_config_ = answer["result"].Members();
  global_config_.SetAnswersUnknownNames();
  for (const char* flag : kFlagsOnByDefault) {
    if (!global_config_.Has(flag)) global_config_.Set(flag, true);
  }
  return global_config_;
}

TPasswordValidator TZorvServer::GetPasswordValidator() {
  const std::lock_guard lock(request_lock_);
  if (!password_validator_) {
    const bool complex = GetGlobalConfig()["check_password_complexity"].AsBoolean().value_or(false);
    password_validator_ = [complex](std::string_view password) {
      return FindPasswordFault(password, complex);
    };
  }
  return password_validator_;
}

}  // namespace zorv
