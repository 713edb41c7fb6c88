#pragma once

#include <map>

#include "base/json_text.h"
#include "clients/server/server.h"
#include "native/certificates.h"
#include "native/http_server.h"
#include "native/testing.h"

namespace zorv {

// A connection to a TLS server that answers each action as the test has said, and others with 404.
class TServerTest : public testing::Test {
 protected:
  TServerTest() { server.SetSettings({.url = peer.Url("/app"), .ca_bundle = CertificatePath("ca.crt")}); }

  void On(const std::string& action, TAnswer answer) {
    const std::lock_guard lock(mutex_);
    answers_["/app/" + action] = std::move(answer);
  }
  void On(const std::string& action, std::string_view json) { On(action, Answer(200, json)); }

  TServedRequest LastRequest() const { return peer.Requests().back(); }

  static TZorvSigner Signer() {
    return TZorvSigner(TRSAPrivateKey(CertificateData("signer.p12"), TSecret(kTestKeyPassword)));
  }

 private:
  TAnswer Serve(const TServedRequest& request) {
    const std::lock_guard lock(mutex_);
    const auto found = answers_.find(std::string(SplitOnce(request.target, "?").first));
    return found == answers_.end() ? Answer(404) : found->second;
  }

  std::mutex mutex_;
  std::map<std::string, TAnswer> answers_;

 protected:
  TScratchFolder folder;
  TTestServer peer{std::bind_front(&TServerTest::Serve, this),
                   {CertificatePath("server-chain.crt"), CertificatePath("server.key")}};
  TZorvServer server{"tests"};
};

}  // namespace zorv
