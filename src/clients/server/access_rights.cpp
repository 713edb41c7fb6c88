// An ACL document maps each right to a boolean, or to the scopes where it is granted.
#include "base/mask.h"
#include "clients/server/json_requests.h"
#include "common/log.h"

namespace zorv {
namespace {

constexpr char kOwnAclsAction[] = "api/v3/get_current_user_acls";
constexpr char kAdmin[] = "admin";

TJsonObject FetchAcls(TZorvServer& server, const TServerRequest& request) {
  const TLogScope scope(DefaultLog(), "TZorvServer.GetUserAclsDV");
  const TJson answer = JsonGetDV(server, request).document;
  return SaysSuccess(answer) ? answer["result"].Members() : TJsonObject();
}

// Without a scope to ask about, a list of scopes grants the right, whatever it holds.
template <class Fits>
bool Grants(const TJson& right, bool without_scope, Fits fits) {
  if (right.IsNull()) return false;
  if (const bool* everywhere = right.If<bool>()) return *everywhere;
  return without_scope || std::ranges::any_of(right.Items(), [&](const TJson& item) {
           return item.IsString() && fits(item.AsText());
         });
}

}  // namespace

TJsonObject TZorvServer::GetUserAclsDV() { return FetchAcls(*this, {kOwnAclsAction}); }

TJsonObject TZorvServer::GetUserAclsDV(std::string_view user) {
  return FetchAcls(*this, {"api/v3/get_user_acls", {{"username", user}}});
}

bool TZorvServer::ReloadUserAcls() {
  const TLogScope scope(DefaultLog(), "ReloadUserAcls");
  const std::lock_guard lock(request_lock_);
  try {
    const TJson answer = JsonGetSO(*this, kOwnAclsAction);
    if (!SaysSuccess(answer)) return false;
    const TJson& acls = answer["result"];
    if (events.on_acls_changed && !user_acls_.IsNull() && user_acls_.AsText() != acls.AsText()) {
      events.on_acls_changed(*this, user_acls_, acls);
    }
    user_acls_ = acls;
    return true;
  } catch (const std::exception& error) {
    DefaultLog().Log(sllDebug, "Unable to reload the access rights: %", error.what());
    return false;
  }
}

TJson TZorvServer::GetAcls() {
  const std::lock_guard lock(request_lock_);
  if (user_acls_.IsNull() && !ReloadUserAcls()) user_acls_ = TJsonObject();
  return user_acls_;
}

bool TZorvServer::HasRight(std::string_view scope, std::string_view right) {
  if (user_.empty()) return false;
  const TJson acls = GetAcls();
  const auto fits = [&](std::string_view item) { return item == scope || item == "*"; };
  return Grants(acls[kAdmin], scope.empty(), fits) || Grants(acls[right], scope.empty(), fits);
}

bool TZorvServer::HasAnyRight(const TStrings& scopes, const TStrings& rights) {
  const auto is_admin = [&](std::string_view scope) { return HasRight(scope, kAdmin); };
  if (scopes.empty() ? is_admin("") : std::ranges::any_of(scopes, is_admin)) return true;
  const TJson acls = GetAcls();
  const auto fits = [&](std::string_view item) { return item == "*" || TextInList(item, scopes); };
  return std::ranges::any_of(
      rights, [&](std::string_view right) { return Grants(acls[right], scopes.empty(), fits); });
}

bool TZorvServer::CanEditPackageSection(std::string_view section, std::string_view package) {
  return HasRight("", kAdmin) || Grants(GetAcls()[Format("edit_%_package", section)], package.empty(),
                                        [&](std::string_view mask) { return MatchesMask(package, mask); });
}

}  // namespace zorv
