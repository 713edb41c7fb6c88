#include "module/memcache/memcache_module.h"

#include "clients/cache/memcache_client.h"
#include "platform/account.h"
#include "python/type.h"

namespace zorv {
namespace {

const std::string& AccountName() {
  static const std::string name = [] {
    const std::string given = GetCurrentUserName();
    return given.empty() ? "unknown" : given;
  }();
  return name;
}

// Every call keeps the interpreter lock, so that two never share the connection.
class TPyZorvMemCacheClient {
 public:
  void Init(const TArguments& call) {
    TMemcacheOptions options;
    auto timeout = static_cast<int>(options.timeout.count());
    call.Parse("|spi:TPyZorvMemCacheClient.__init__(port='11212', use_tls: bool=False, timeout: int=10000)",
               {"port", "use_tls", "timeout"}, options.port, options.use_tls, timeout);
    options.timeout = std::chrono::milliseconds(timeout);
    client_.emplace(std::move(options));
  }

  PyRef Get(const TArguments& call) {
    std::string key;
    std::optional<std::string> fallback;
    call.Parse("s|s:ZorvMemCacheClient.get_value(key: str, default: str = '') -> str", {"key", "default"},
               key, fallback);
    if (!fallback && !Client().Exists(key)) return None();
    if (const std::optional<std::string> value = Client().Get(key)) return BytesToPy(*value);
    return fallback ? BytesToPy(*fallback) : None();
  }

  PyRef Set(const TArguments& call) {
    std::string key;
    TBuffer value;
    int ttl = TZorvMemcacheClient::kNoTtl;
    call.Parse("sz*|i:ZorvMemCacheClient.set_value(key: str, value: str, ttl: int) -> bool",
               {"key", "value", "ttl"}, key, value, ttl);
    return BooleanToPy(value.IfGiven() ? Client().Set(key, value.Bytes(), ttl) : Client().Discard(key));
  }

  PyRef Delete(const TArguments& call) {
    std::string key;
    call.Parse("s:ZorvMemCacheClient.delete_key(key: str) -> bool", {"key"}, key);
    return BooleanToPy(Client().Delete(key));
  }

  PyRef Exists(const TArguments& call) {
    std::string key;
    call.Parse("s:ZorvMemCacheClient.has_key(key: str) -> bool", {"key"}, key);
    return BooleanToPy(Client().Exists(key));
  }

  PyRef Count(const TArguments&) { return IntegerToPy(Client().Count()); }
  PyRef Token() { return StringToPy(Client().Token().Reveal()); }
  PyRef LastError() { return StringToPy(Client().LastError()); }

 private:
  TZorvMemcacheClient& Client() {
    if (!client_) throw EError("ZorvMemcacheClient.__init__ has not been called");
    return *client_;
  }

  std::optional<TZorvMemcacheClient> client_;
};

PyRef User(TPyZorvMemCacheClient&, const TArguments&) { return StringToPy(AccountName()); }
PyRef Describe(TPyZorvMemCacheClient&) { return StringToPy("ZorvMemCacheClient"); }

}  // namespace

TPythonModule CreateZorvMemcacheModule() {
  using T = TPyZorvMemCacheClient;
  AccountName();  // before any thread can impersonate somebody
  TPythonModule module("zorvmemcache", "Provide interfaces to zorv memcache http server");
  TPythonType<T>("ZorvMemcacheClient",
                 "TPyZorvMemCacheClient.__init__(port='11212', use_tls: bool=False, timeout: int=10000)\r\n"
                 "  Provide a client interface to a zorvmemcache http server")
      .Init<&T::Init>()
      .Keywords<&T::Get>("get", "get(key: str, default='') -> str : Get value of a key")
      .Keywords<&T::Set>("set", "set(key: str, value: str) -> bool : Set value of a key")
      .Keywords<&T::Delete>("delete", "delete(key: str, value: str) -> bool : Set value of a key")
      .Keywords<&T::Exists>("exists", "exists(key: str) -> bool : Check if a key exists")
      .NoArguments<&T::Count>("count", "count() -> int : Count of keys stored")
      .NoArguments<User>("user", "user() -> str :")
      .Attribute("token", "token -> bool : current auth token", &T::Token)
      .Attribute("last_error", "last_error -> str : last error message", &T::LastError)
      .Repr<Describe>()
      .AddTo(module);
  return module;
}

}  // namespace zorv
