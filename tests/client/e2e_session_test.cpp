// The account result handling with real answers: a sign-in through the
// libuv account request, then the session, "local.cfg" and the advert cache.

#include <gtest/gtest.h>
#include <uv.h>

#include "common/files.h"
#include "common/payload.h"
#include "service/advert_cache.h"
#include "service/http_client.h"
#include "service/local_settings.h"
#include "service/service_api.h"
#include "service/session.h"
#include "test_support.h"

namespace quorvex {
namespace {

// Takes a sign-in from the request to its lasting effects: SignIn puts the password into a
// CSession, RunAccountRequest fetches the answer through a libuv loop, and ApplyAccountResult
// fills the session, writes local.cfg and caches the advert images. The tests then look at the
// session and at the files in their own temporary folder, and some go on with restoring or signing
// out. The loop, like the folder, belongs to one test, while the demo service is shared by the
// suite.
class SessionFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    HttpGlobalInit();
    service_ = new test::DemoService();
    ASSERT_TRUE(service_->Start());
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override {
    ca_ = std::make_unique<test::ScopedEnv>("QUORVEX_CA_BUNDLE", test::Certificates().ca);
    ASSERT_EQ(uv_loop_init(&loop_), 0);
  }
  // libuv refuses to close a loop that still has active handles or requests, so the account
  // request must have finished by now.
  void TearDown() override { uv_loop_close(&loop_); }

  // Signs in as the window does: the password goes into the session, the request runs as
  // thread-pool work, the result is applied on this thread.
  bool SignIn(CSession& session, const std::string& email, const std::string& password) {
    // Has to be set before the result is applied, because the password that is saved for the next
    // start comes from the session.
    session.password = password;
    const std::string url = service_->Url("/api/login");
    bool success = false;
    // The first function runs on a pool thread, so it captures copies and leaves the session
    // alone. The second one captures references to locals, and success is read right after the
    // call; both rely on RunAccountRequest returning only once the result has been handled.
    RunAccountRequest(
        &loop_,
        [url, email, password] {
          return std::make_unique<TaskResult>(
              SendServiceRequest(url, BuildSignInRequest(email, password, CurrentRequestContext())));
        },
        [&](std::unique_ptr<TaskResult> result) {
          success = ApplyAccountResult(session, AccountRequest::kSignIn, *result, dir_.Path(), nullptr);
        });
    return success;
  }

  static test::DemoService* service_;
  test::TempFolder dir_{"flow"};
  std::unique_ptr<test::ScopedEnv> ca_;
  uv_loop_t loop_{};
};
test::DemoService* SessionFlowTest::service_ = nullptr;

TEST_F(SessionFlowTest, SignInSavesSessionAndCachesAdverts) {
  CSession session;
  ASSERT_TRUE(SignIn(session, test::kPremiumEmail, test::kPremiumPassword));
  EXPECT_EQ(session.account, test::kPremiumEmail);
  EXPECT_EQ(session.account_info.group, "vip");
  EXPECT_EQ(session.regions.size(), 3u);
  EXPECT_FALSE(session.notice.Empty());
  ASSERT_EQ(session.advert_images.size(), 2u);
  EXPECT_EQ(session.advert_images[0], dir_.Path() + "cache/banner-premium.png");
  // A PNG file begins with one non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(ReadFileText(session.advert_images[0]).substr(1, 3), "PNG");
  // No keyring was passed (nullptr), so the password is kept in local.cfg, in sealed form.
  EXPECT_EQ(DecryptPayload(ReadProfileValue(dir_.Path() + "local.cfg", "config", "pwd")), test::kPremiumPassword);

  // The automatic sign-in of the next start uses the saved account.
  CSession next;
  ASSERT_TRUE(RestoreSession(next, dir_.Path(), nullptr));
  EXPECT_EQ(next.credential_source, kCredentialsFromSettings);
  ASSERT_TRUE(SignIn(next, next.account, next.password));
  EXPECT_EQ(next.account_info.email, test::kPremiumEmail);

  SignOutSession(next, dir_.Path(), nullptr);
  EXPECT_FALSE(PathExists(dir_.Path() + "local.cfg"));
  EXPECT_TRUE(FileExists(dir_.Path() + "cache/banner-premium.png"));  // the cache is never emptied
}

TEST_F(SessionFlowTest, CachedImageIsNotFetchedAgain) {
  ASSERT_TRUE(CreateFolders(dir_.Path() + "cache"));
  // The text is no image, so finding it unchanged after the sign-in shows that an existing file is
  // enough to skip the download.
  ASSERT_EQ(WriteFileText(dir_.Path() + "cache/banner-premium.png", "already here"), 1);
  CSession session;
  ASSERT_TRUE(SignIn(session, test::kFreeEmail, test::kFreePassword));
  EXPECT_EQ(ReadFileText(dir_.Path() + "cache/banner-premium.png"), "already here");
  EXPECT_EQ(session.advert_images.size(), 2u);
}

TEST_F(SessionFlowTest, FailingImageLeavesNoFileAndNoEntry) {
  // The failed first image does not stop the second. The list closes the gap, so its positions
  // need not match those of the adverts: index 0 holds the second one.
  const std::vector<std::string> images = CacheAdvertImages(
      dir_.Path(), {{service_->Url("/ads/no-such-banner.png"), ""}, {service_->Url("/ads/banner-streaming.png"), ""}});
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0], dir_.Path() + "cache/banner-streaming.png");
  EXPECT_FALSE(PathExists(dir_.Path() + "cache/no-such-banner.png"));
}

TEST_F(SessionFlowTest, FailedAutomaticSignInFallsBackToForm) {
  ASSERT_EQ(WriteFileText(dir_.Path() + "local.cfg", "[config]\naccount=\npwd=\n"), 1);
  CSession session;
  ASSERT_TRUE(RestoreSession(session, dir_.Path(), nullptr));  // empty account still signs in
  // The service refuses the empty account, and the failed result must turn the credential source
  // back to the form, or the session would still point to the saved settings.
  EXPECT_FALSE(SignIn(session, session.account, session.password));
  EXPECT_EQ(session.credential_source, kCredentialsFromForm);
}

}  // namespace
}  // namespace quorvex
