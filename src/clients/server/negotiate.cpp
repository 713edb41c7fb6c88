#include "clients/server/negotiate.h"

#include "base/encoding.h"
#include "base/string_lists.h"
#include "common/log.h"

namespace zorv {
namespace {

constexpr int kMaxRounds = 5;

// The token of the first Negotiate challenge, which may be empty.
std::optional<std::string> FindChallenge(const THttpResponse& response) {
  for (const auto& [name, value] : response.headers) {
    if (!SameText(name, "WWW-Authenticate")) continue;
    for (const std::string_view challenge : Split(value, ",")) {
      const auto [scheme, token] = SplitOnce(Trim(challenge), " ");
      if (SameText(scheme, "Negotiate")) return FromBase64(token).value_or("");
    }
  }
  return std::nullopt;
}

std::string ClientToken(std::string_view header_lines) {
  constexpr std::string_view kPrefix = "Authorization: Negotiate ";
  for (const std::string& line : SplitLines(header_lines)) {
    if (StartsWithIgnoreCase(line, kPrefix)) return FromBase64(line.substr(kPrefix.size())).value_or("");
  }
  return {};
}

}  // namespace

bool OffersNegotiate(const THttpResponse& response) { return FindChallenge(response).has_value(); }

void AnswerNegotiate(THttpClientSocket& client, THttpRequest request, THttpResponse& response,
                     const TSecurityOptions& credentials) {
  TSecurityContext context(credentials);
  std::string token = context.Step();
  for (int round = 0; round < kMaxRounds && !token.empty(); ++round) {
    request.headers.Remove("Authorization");
    request.headers.Add("Authorization", "Negotiate " + ToBase64(token));
    response = client.Request(request);
    const std::string challenge = FindChallenge(response).value_or("");
    if (response.status != 401 || challenge.empty() || context.IsComplete()) return;
    token = context.Step(challenge);
  }
}

std::optional<TNegotiateAnswer> AcceptNegotiateHeaders(std::string_view header_lines,
                                                       const std::string& keytab_path) {
  const std::string token = ClientToken(header_lines);
  if (token.empty() || token.starts_with("NTLMSSP")) return std::nullopt;
  try {
    if (const std::optional<TAuthenticatedClient> client = AcceptNegotiateToken(token, keytab_path)) {
      return TNegotiateAnswer{client->user, "WWW-Authenticate: Negotiate " + ToBase64(client->token)};
    }
  } catch (const ESecurityError& error) {
    DefaultLog().Log(sllDebug, "Negotiate token refused: %", error.what());
  }
  return std::nullopt;
}

}  // namespace zorv
