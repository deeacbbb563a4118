// The desktop keyring through libsecret against a real Secret Service. CTest runs this
// binary inside a private session bus with gnome-keyring-daemon (run_with_keyring.sh); where
// none answers the tests skip.

#include <gtest/gtest.h>

#include "common/files.h"
#include "service/local_settings.h"
#include "service/password_store.h"
#include "service/session.h"
#include "test_support.h"

namespace quorvex {
namespace {

// Exercises the keyring from CreateDesktopKeyring, first by itself and then as the password store
// of a session that is saved, restored and signed out. SetUp skips the test when no Secret Service
// answers, so the bodies can rely on a working keyring. Entries go into a real keyring, so
// accounts carry the process id and the tests end by clearing what they stored.
class RealKeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyring_ = CreateDesktopKeyring();
    if (!keyring_->Available()) GTEST_SKIP() << "no Secret Service on a session bus";
  }
  std::unique_ptr<CPasswordStore> keyring_;
};

TEST_F(RealKeyringTest, StoreLookupClear) {
  const std::string account = "keyring-" + std::to_string(::getpid()) + "@example.org";
  ASSERT_TRUE(keyring_->Store(account, "s3cret pass"));
  std::string password;
  ASSERT_TRUE(keyring_->Lookup(account, password));
  EXPECT_EQ(password, "s3cret pass");
  keyring_->Clear(account);
  EXPECT_FALSE(keyring_->Lookup(account, password));
}

TEST_F(RealKeyringTest, SessionUsesKeyringAndSignOutClearsIt) {
  test::TempFolder dir("keyring");
  CSession session;
  session.account_info.email = "saved-" + std::to_string(::getpid()) + "@example.org";
  session.password = "kept in the keyring";
  SaveSession(session, dir.Path(), keyring_.get());
  // With a keyring the password must not reach local.cfg. The file still supplies the account
  // under which RestoreSession looks the password up.
  EXPECT_EQ(ReadProfileValue(dir.Path() + "local.cfg", "config", "pwd"), "");
  CSession restored;
  ASSERT_TRUE(RestoreSession(restored, dir.Path(), keyring_.get()));
  EXPECT_EQ(restored.password, "kept in the keyring");
  SignOutSession(restored, dir.Path(), keyring_.get());
  EXPECT_FALSE(PathExists(dir.Path() + "local.cfg"));
  std::string password;
  // Signing out has to remove the entry from the keyring as well as the file.
  EXPECT_FALSE(keyring_->Lookup(session.account_info.email, password));
}

TEST(NoSessionBusTest, KeyringIsUnavailableWithoutBus) {
  test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
  // The address alone is not enough: a session bus can also be found through its socket in the
  // runtime folder.
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir");
  EXPECT_FALSE(CreateDesktopKeyring()->Available());
}

}  // namespace
}  // namespace quorvex
