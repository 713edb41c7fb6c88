/*
 * Checks how a repo's settings are loaded from sections of an ini file, changed by callbacks and
 * saved again. LoadFromIni lays one section over the values already there, Configure edits them in
 * memory, and SaveToIni writes them out. Some tests look at the file as well as at the repo,
 * because loading can itself write a converted timeout back. The last test replaces the user's
 * session with one in memory to see under which key a token is kept.
 */
#include "base/format.h"
#include "common/ini_file.h"
#include "native/environment.h"
#include "package_fixtures.h"
#include "platform/files.h"

namespace zorv {
namespace {

TEST(RepoSettings, LoadsSectionsOverEachOther) {
  const TScratchFolder scratch;
  const std::string path =
      scratch.Write("a.ini",
                    "[global]\nrepo_url=http://h:81/zorv//\nhttp_proxy=http://g\ntimeout=5\n"
                    "verify_cert=0\n[own]\nhttp_proxy=http://o\nhead_timeout=11\n");
  TZorvRepo repo;
  repo.Configure([](TRepoSettings& settings) { settings.client_user = "before"; });
  // `true` starts from fresh settings, so the user set just before is gone. The second load below
  // goes without it and adds to what this one read.
  repo.LoadFromIni(path, "global", true);
  // Joined, the three texts equal the address alone: the proxy and the user must both be empty,
  // and the two closing slashes are dropped.
  EXPECT_EQ(repo.GetRepoURL() + repo.GetHttpSettings().proxy + repo.Settings().client_user,
            "http://h:81/zorv");
  // A small timeout is taken as seconds, so 5 becomes 5000 milliseconds, and the file is changed
  // to match. The head_timeout of 11 is kept as it is.
  EXPECT_EQ(repo.Settings().timeout, 5000);
  EXPECT_EQ(IniReadString(path, "global", "timeout"), "5000");
  repo.LoadFromIni(path, "own");
  EXPECT_EQ(repo.GetHttpSettings().proxy, "http://o");
  // [own] says nothing of verify_cert, so the 0 of [global] still holds.
  EXPECT_EQ(repo.GetHttpSettings().server_ca_bundle, "0");
  EXPECT_EQ(repo.Settings().head_timeout, 11);
  EXPECT_FALSE(repo.GetModified());
  // The name is made from the address: the scheme goes, and ":" and "/" become "-".
  EXPECT_EQ(repo.GetName(), "h-81-zorv");

  // The callback edits both values in place. The index address is then built on the edited one,
  // and the cleared proxy replaces the one loaded from [own].
  repo.SetOnGetRepoUrl([](TZorvRepo&, std::string& url, std::string& proxy) {
    url += "/mirror";
    proxy.clear();
    return true;
  });
  EXPECT_EQ(repo.GetPackagesIndexURL(), "http://h:81/zorv/mirror/Packages");
  EXPECT_EQ(repo.GetHttpSettings().proxy, "");
  repo.SetOnGetSignersCA([] { return nullptr; });
  // The certificates now come from a callback, so naming a folder for them as well is refused.
  EXPECT_THAT(ERROR_OF(repo.Configure([](TRepoSettings& settings) { settings.public_certs_dir = "x"; })),
              StartsWith("Programming error. TZorvrepo "));
}

TEST(RepoSettings, SectionsOfOneReadingComeFromOneVersionOfTheFile) {
  const TScratchFolder scratch;
  const std::string path =
      scratch.Write("a.ini", "[global]\nrepo_url=http://old/zorv\n[own]\nhttp_proxy=http://old\n");
  // The content is read here, once. The file is replaced before either section is loaded, so a
  // load that went back to `path` would mix the new version with the old.
  const THyxInifiles ini(path);
  scratch.Write("a.ini", "[global]\nrepo_url=http://new/zorv\n[own]\nhttp_proxy=http://new\ntimeout=7\n");
  TZorvRepo repo;
  repo.LoadFromIni(ini, path, "global");
  repo.LoadFromIni(ini, path, "own");
  EXPECT_EQ(repo.GetRepoURL() + " " + repo.GetHttpSettings().proxy, "http://old/zorv http://old");
  // The version that was read has no timeout and the repo keeps its default of 4000. The 7 in the
  // new file must not show.
  EXPECT_EQ(repo.Settings().timeout, 4000);

  // A time-out in seconds is still written back to the file, under the name it was read from.
  const THyxInifiles newer(path);
  repo.LoadFromIni(newer, path, "own");
  EXPECT_EQ(repo.Settings().timeout, 7000);
  EXPECT_EQ(IniReadString(path, "own", "timeout"), "7000");
}

// The timeout's write-back and a save take the settings file's lock, and say why when they cannot.
TEST(RepoSettings, WritersThatCannotLockTheFileSayWhy) {
  const TScratchFolder scratch;
  const std::string path = scratch.Write("a.ini", "[global]\ntimeout=5\n");
  // This makes a folder where the lock file should be, so the lock cannot be opened. The file
  // inside keeps the folder from being empty.
  scratch.Write("a.ini.lock/kept", "");
  TZorvRepo repo;
  repo.LoadFromIni(path, "global", true);
  // The converted value is used although it could not be written back: loading does not fail for
  // it.
  EXPECT_EQ(repo.Settings().timeout, 5000);
  EXPECT_EQ(FileToString(path), "[global]\ntimeout=5\n");
  repo.Configure([](TRepoSettings& settings) { settings.repo_url = "http://other"; });
  EXPECT_THAT(ERROR_OF(repo.SaveToIni(path, "global")),
              StartsWith(Format("Unable to change settings file %: Unable to open %.lock: ", path, path)));
  EXPECT_EQ(FileToString(path), "[global]\ntimeout=5\n");
}

TEST(RepoSettings, StoresNoSecretInTheClear) {
  const TScratchFolder scratch;
  // The user's configuration and data folders point to the scratch folder during the test, so the
  // real ones are not used.
  const TScopedVariable config("XDG_CONFIG_HOME", scratch.Path()), data("XDG_DATA_HOME", scratch.Path());
  // A repo without address has no name to serve as the section. The one below has "host-zorv", and
  // SaveToIni uses it when no section is given.
  const std::string path = scratch / "a.ini";
  EXPECT_EQ(ERROR_OF(TZorvRepo().SaveToIni(path)),
            "Unable to save Repo settings, Section parameter is empty");
  TZorvRepo repo("https://host/zorv");
  const auto set_secrets = [](TRepoSettings& settings) {
    ProtectPassword(settings.client_password, TSecret("hidden word"));
    settings.client_token = TSecret("hidden token");
  };
  repo.Configure(set_secrets);
  EXPECT_TRUE(repo.GetModified());
  repo.SaveToIni(path);
  // Setting the same secrets again must not count as a change, even though the password goes
  // through ProtectPassword a second time.
  repo.Configure(set_secrets);
  EXPECT_FALSE(repo.GetModified());
  // Both secrets contain "hidden", so one search of the file and the JSON covers the two.
  EXPECT_THAT(FileToString(path) + repo.SaveToJson().AsText(), testing::Not(HasSubstr("hidden")));

  TZorvRepo loaded;
  loaded.LoadFromIni(path, "host-zorv");
  EXPECT_EQ(RevealPassword(loaded.Settings().client_password).Reveal(), "hidden word");
  EXPECT_EQ(loaded.SaveToJson(), repo.SaveToJson());
}

struct TPasswordSession : IZorvSession {
  TZorvCookieManager& GetCookieManager() override { return cookies; }
  void Clear() override { passwords.clear(); }
  std::string GetUser() override { return user; }
  void SetUser(std::string_view name) override { user = name; }
  std::optional<TSecret> GetPassword(std::string_view key) override {
    // A key that was not set throws std::out_of_range here and does not give an empty result, so a
    // lookup under a wrong key fails the test.
    return TSecret(passwords.at(std::string(key)));
  }
  void SetPassword(std::string_view key, const TSecret& secret) override {
    passwords[std::string(key)] = secret.Reveal();
  }
  void RemovePassword(std::string_view key) override { passwords.erase(std::string(key)); }

  TZorvCookieManager cookies;
  std::string user;
  TFileMap passwords;
};

TEST(RepoSettings, KeepsItsTokenInTheSessionOfAUser) {
  const auto session = std::make_shared<TPasswordSession>();
  TZorvRepo repo("https://host/zorv");
  repo.SetSession(session);
  // The session has no user yet, so this token is not stored in it: the map compared below holds
  // ann's entry alone.
  repo.SetToken(TSecret("nobody's"));
  session->SetUser("ann");
  repo.SetToken(TSecret("t"));
  // The key joins the digest of the repo's address and the user's name, so tokens of two repos or
  // two users do not overwrite each other.
  EXPECT_EQ(session->passwords,
            (TFileMap{{"token_" + HexDigest(THashKind::Sha256, "https://host/zorv") + "_ann", "t"}}));
  EXPECT_EQ(repo.GetSessionToken().Reveal(), "t");
  // Setting an empty token removes the entry and does not store an empty text.
  repo.SetToken({});
  EXPECT_THAT(session->passwords, IsEmpty());
}

}  // namespace
}  // namespace zorv
