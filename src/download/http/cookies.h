#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_message.h"

namespace zorv {

struct TZorvCookie {
  std::string name;
  std::string value;
  std::string expires;  // as received
  std::string domain;   // always the host that set it
  std::string path;
  bool secure = false;
  bool http_only = false;
  bool from_https = false;
};

using TZorvCookieArray = std::vector<TZorvCookie>;

// The cookies that an answer's header lines set. None for a URL that does not parse.
TZorvCookieArray ParseSetCookies(std::string_view url, std::string_view header_lines);

// A session's cookies, in the order of their arrival. Threads can share it.
class TZorvCookieManager {
 public:
  // One "Cookie" header for each cookie that goes to the URL.
  THttpHeaders GetCookieHeader(std::string_view url);

  void MergeCookies(std::string_view url, std::string_view header_lines);
  // Those of the answer and of the redirections before it, each for the host that sent it.
  void MergeCookies(const THttpResponse& response);

  // The host's cookies without a path or with exactly the URL's.
  void DeleteForUrl(std::string_view url);
  // Every cookie that goes to the URL or to one below it.
  void DeleteForServer(std::string_view url);
  void PurgeExpired();
  void Clear();

  // A JSON object with a member for each cookie, even where names repeat.
  std::string ToDoc() const;

 private:
  mutable std::recursive_mutex mutex_;
  TZorvCookieArray cookies_;
};

}  // namespace zorv
