// Session and "local.cfg": restore with and without the file, save (mode 0600,
// sealed password or keyring), sign out, and the result handling of account requests.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "common/files.h"
#include "common/payload.h"
#include "service/local_settings.h"
#include "service/session.h"
#include "test_support.h"

namespace quorvex {
namespace {

// The keyring seam: a Secret Service that answers or not.
class FakeKeyring : public CPasswordStore {
 public:
  explicit FakeKeyring(bool available) : available_(available) {}
  bool Available() override { return available_; }
  bool Store(const std::string& account, const std::string& password) override {
    // The refusal comes before the map is touched, so a refused password leaves entries_ empty,
    // which the fallback test checks.
    if (refuse_store_) return false;
    entries_[account] = password;
    return true;
  }
  bool Lookup(const std::string& account, std::string& password) override {
    const auto it = entries_.find(account);
    if (it == entries_.end()) return false;
    password = it->second;
    return true;
  }
  void Clear(const std::string& account) override { entries_.erase(account); }

  // Store() does not look at this flag. A save that stores without asking Available() first would
  // therefore leave an entry behind, and KeyringThatRefusesFallsBackToSealedFile would catch it.
  bool available_;
  bool refuse_store_ = false;
  std::map<std::string, std::string> entries_;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own empty
// folder and no local.cfg. The folder's trailing slash lets Cfg() append the name directly.
class SessionTest : public ::testing::Test {
 protected:
  std::string Cfg() const { return dir_.Path() + "local.cfg"; }
  test::TempFolder dir_{"session"};
};

TEST_F(SessionTest, RestoreWithoutFileSendsNoRequest) {
  CSession session;
  // Filled with leftovers on purpose: the checks below hold only if a failed restore resets the
  // source, the account and the password.
  session.account = "left@over";
  session.password = "old";
  session.credential_source = kCredentialsFromSettings;
  EXPECT_FALSE(RestoreSession(session, dir_.Path(), nullptr));
  EXPECT_EQ(session.credential_source, kCredentialsFromForm);
  EXPECT_EQ(session.account, "");
  EXPECT_EQ(session.password, "");
}

TEST_F(SessionTest, FolderNamedLocalCfgCountsAsMissing) {
  // CreateFolders makes a directory at the very path of the settings file, so a bare check that
  // the path exists would take it for saved settings.
  ASSERT_TRUE(CreateFolders(Cfg()));
  CSession session;
  EXPECT_FALSE(RestoreSession(session, dir_.Path(), nullptr));
}

TEST_F(SessionTest, RestoreReadsAccountAndSealedPassword) {
  // The file is written by hand, so the key names and the sealing are checked without SaveSession.
  // WriteFileText returns 1 for success, not a byte count.
  ASSERT_EQ(WriteFileText(Cfg(), "[config]\naccount=user@example.com\npwd=" + EncryptPayload("secret") + "\n"), 1);
  CSession session;
  EXPECT_TRUE(RestoreSession(session, dir_.Path(), nullptr));
  EXPECT_EQ(session.credential_source, kCredentialsFromSettings);
  EXPECT_EQ(session.account, "user@example.com");
  EXPECT_EQ(session.password, "secret");
}

TEST_F(SessionTest, EmptyAccountStillSignsIn) {
  // The result of a restore tells that the file was there, not that it holds usable credentials:
  // both values are empty and it is still true.
  ASSERT_EQ(WriteFileText(Cfg(), "[config]\naccount=\npwd=\n"), 1);
  CSession session;
  EXPECT_TRUE(RestoreSession(session, dir_.Path(), nullptr));
  EXPECT_EQ(session.account, "");
  EXPECT_EQ(session.password, "");
}

TEST_F(SessionTest, UnreadablePasswordOpensToNothing) {
  ASSERT_EQ(WriteFileText(Cfg(), "[config]\naccount=a@b.c\npwd=####\n"), 1);
  CSession session;
  EXPECT_TRUE(RestoreSession(session, dir_.Path(), nullptr));
  EXPECT_EQ(session.password, "");
}

TEST_F(SessionTest, LongValuesAreCutAt1023Characters) {
  // Only the length is checked: 2000 characters are written and 1023 come back.
  ASSERT_EQ(WriteFileText(Cfg(), "[config]\naccount=" + std::string(2000, 'a') + "\n"), 1);
  EXPECT_EQ(ReadProfileValue(Cfg(), "config", "account").size(), 1023u);
}

TEST_F(SessionTest, SaveWithoutKeyringSealsPasswordInPrivateFile) {
  CSession session;
  // A save takes the address from account_info.email and copies it to session.account; account is
  // left unset here so that the copy shows.
  session.account_info.email = "user@example.com";
  session.password = "secret";
  SaveSession(session, dir_.Path(), nullptr);
  EXPECT_EQ(session.account, "user@example.com");
  EXPECT_EQ(ReadProfileValue(Cfg(), "config", "account"), "user@example.com");
  EXPECT_EQ(DecryptPayload(ReadProfileValue(Cfg(), "config", "pwd")), "secret");
  struct stat info {};
  ASSERT_EQ(::stat(Cfg().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // An older file with a wider mode is narrowed on the next save.
  ::chmod(Cfg().c_str(), 0644);
  SaveSession(session, dir_.Path(), nullptr);
  ASSERT_EQ(::stat(Cfg().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  CSession restored;
  EXPECT_TRUE(RestoreSession(restored, dir_.Path(), nullptr));
  EXPECT_EQ(restored.password, "secret");
}

TEST_F(SessionTest, SaveWithKeyringKeepsPasswordOutOfFile) {
  FakeKeyring keyring(true);
  CSession session;
  session.account_info.email = "user@example.com";
  session.password = "secret";
  SaveSession(session, dir_.Path(), &keyring);
  // operator[] inserts an empty entry for a missing account, so a failed store shows as a mismatch
  // instead of a crash.
  EXPECT_EQ(keyring.entries_["user@example.com"], "secret");
  EXPECT_EQ(ReadProfileValue(Cfg(), "config", "pwd"), "");
  EXPECT_EQ(ReadFileText(Cfg()).find(EncryptPayload("secret")), std::string::npos);
  CSession restored;
  // The file has no password now, so "secret" has to come from the keyring. The account still
  // comes from the file and is the key of that lookup.
  EXPECT_TRUE(RestoreSession(restored, dir_.Path(), &keyring));
  EXPECT_EQ(restored.account, "user@example.com");
  EXPECT_EQ(restored.password, "secret");
}

TEST_F(SessionTest, KeyringThatRefusesFallsBackToSealedFile) {
  FakeKeyring unavailable(false);
  FakeKeyring refusing(true);
  refusing.refuse_store_ = true;
  // Two ways to fail: the first says no in Available(), the second says yes and then returns false
  // from Store(). Either way the password must end up sealed in the file.
  for (FakeKeyring* keyring : {&unavailable, &refusing}) {
    CSession session;
    session.account_info.email = "user@example.com";
    session.password = "secret";
    SaveSession(session, dir_.Path(), keyring);
    EXPECT_TRUE(keyring->entries_.empty());
    EXPECT_EQ(DecryptPayload(ReadProfileValue(Cfg(), "config", "pwd")), "secret");
  }
}

TEST_F(SessionTest, SignOutDeletesFileAndKeyringEntry) {
  FakeKeyring keyring(true);
  CSession session;
  session.account_info.email = "user@example.com";
  session.password = "secret";
  session.advert_images = {"x"};
  SaveSession(session, dir_.Path(), &keyring);
  // Without this check the missing file below could simply mean that it was never saved.
  ASSERT_TRUE(FileExists(Cfg()));
  SignOutSession(session, dir_.Path(), &keyring);
  EXPECT_FALSE(PathExists(Cfg()));
  EXPECT_TRUE(keyring.entries_.empty());
  EXPECT_EQ(session.account, "");
  EXPECT_EQ(session.password, "");
  EXPECT_TRUE(session.advert_images.empty());
  EXPECT_EQ(session.credential_source, kCredentialsFromForm);
  CSession restored;
  EXPECT_FALSE(RestoreSession(restored, dir_.Path(), &keyring));
}

// The language and the window's switches are the user's, not the account's: they outlive a
// sign-out, while the account, the sealed password and the last server go with it.
TEST_F(SessionTest, SignOutKeepsTheUsersOwnSettings) {
  CSession session;
  session.account_info.email = "user@example.com";
  session.password = "secret";
  SaveSession(session, dir_.Path(), nullptr);
  ASSERT_TRUE(WriteProfileValue(Cfg(), kConfigSection, kLanguageSettingKey, "ru"));
  ASSERT_TRUE(WriteProfileFlag(Cfg(), kMachineModeKey, true));
  ASSERT_TRUE(WriteProfileFlag(Cfg(), kAllowLanKey, false));
  ASSERT_TRUE(WriteProfileFlag(Cfg(), kConnectAtStartKey, true));
  ASSERT_TRUE(WriteProfileValue(Cfg(), kConfigSection, kLastServerKey, "101"));
  SignOutSession(session, dir_.Path(), nullptr);
  EXPECT_EQ(ReadProfileValue(Cfg(), kConfigSection, kLanguageSettingKey), "ru");
  // Each flag is read with the opposite of the written value as its default. A lost key would
  // return that default and fail: kAllowLanKey was written false and falls back to true here.
  EXPECT_TRUE(ReadProfileFlag(Cfg(), kMachineModeKey, false));
  EXPECT_FALSE(ReadProfileFlag(Cfg(), kAllowLanKey, true));
  EXPECT_TRUE(ReadProfileFlag(Cfg(), kConnectAtStartKey, false));
  EXPECT_EQ(ReadProfileValue(Cfg(), kConfigSection, kLastServerKey), "");
  EXPECT_EQ(ReadProfileValue(Cfg(), kConfigSection, "pwd"), "");
  CSession restored;
  // The kept settings hold the file in place, so the return value is not the point here; no
  // credentials may come back.
  RestoreSession(restored, dir_.Path(), nullptr);
  EXPECT_EQ(restored.account, "");
  EXPECT_EQ(restored.password, "");
}

TEST_F(SessionTest, FailedSignInReturnsToFormAndKeepsNoFile) {
  CSession session;
  session.credential_source = kCredentialsFromSettings;
  session.regions["Europe"] = Json::Value(Json::objectValue);
  EXPECT_FALSE(
      ApplyAccountResult(session, AccountRequest::kSignIn, TaskResult{0, R"({"status":0})"}, dir_.Path(), nullptr));
  EXPECT_EQ(session.credential_source, kCredentialsFromForm);
  EXPECT_TRUE(session.regions.empty());  // cleared on every sign-in result
  EXPECT_FALSE(PathExists(Cfg()));
  // The first call changed the source, so it is set again before a default TaskResult, given no
  // status or document here, takes the same way out.
  session.credential_source = kCredentialsFromSettings;
  EXPECT_FALSE(ApplyAccountResult(session, AccountRequest::kSignIn, TaskResult{}, dir_.Path(), nullptr));
  EXPECT_EQ(session.credential_source, kCredentialsFromForm);
}

TEST_F(SessionTest, SuccessfulSignInStoresResponseAndSaves) {
  CSession session;
  session.password = "secret";
  const std::string document = R"({"status": 2, "email": "user@example.com", "group": "free", "expires": "-",
      "remainingtime": 0, "servertime": 5, "share": "share me",
      "serverlist": {"Europe": {"Germany": [{"serverid": "201"}]}},
      "notice": {"title": "T"}, "adimg": []})";
  EXPECT_TRUE(ApplyAccountResult(session, AccountRequest::kSignIn, TaskResult{2, document}, dir_.Path(), nullptr));
  EXPECT_EQ(session.account_info.email, "user@example.com");
  EXPECT_EQ(session.account_info.group, "free");
  EXPECT_EQ(session.share, "share me");
  // Regions are counted at the top level: Europe is one entry, however many countries or servers
  // it holds.
  EXPECT_EQ(session.regions.size(), 1u);
  EXPECT_EQ(session.notice.title, "T");
  EXPECT_EQ(session.account, "user@example.com");
  EXPECT_EQ(ReadProfileValue(Cfg(), "config", "account"), "user@example.com");
  // Sign-up with status 2 is a failure and leaves the map empty.
  EXPECT_FALSE(ApplyAccountResult(session, AccountRequest::kSignUp, TaskResult{2, document}, dir_.Path(), nullptr));
  // The map still held Europe from the sign-in above, so being empty here shows that this call
  // cleared it.
  EXPECT_TRUE(session.regions.empty());
}

}  // namespace
}  // namespace quorvex
