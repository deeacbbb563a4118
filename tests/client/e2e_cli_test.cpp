// quorvex-cli's account commands against the demo service, as a newcomer runs them. Each
// test copies the binary into a folder of its own: "main.dat", "local.cfg" and "cache/" live
// beside the program, and the build's out/ folder is shared with others.

#ifdef QUORVEX_CLI_BINARY

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/files.h"
#include "test_support.h"

namespace quorvex {
namespace {

// The fixture shares one demo service across the suite, while gtest builds a new fixture object,
// and so a new folder and a new copy of the program, for each test. Within a test, one run reaches
// the next only through the files in that folder and the accounts held by the service. Accounts
// created by a test stay on the shared service, so tests that sign up must use addresses no other
// test uses.
class CliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = new test::DemoService();
    ASSERT_TRUE(service_->Start());
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override {
    // This overload of copy_file throws on failure, so a missing binary fails the test here. The
    // mode bits are copied too, which leaves the copy executable.
    std::filesystem::copy_file(QUORVEX_CLI_BINARY, dir_.Path() + "quorvex-cli");
    // The password files end in a newline, as a text editor would leave them. Sign-ins with them
    // succeed, so the newline must not count as part of the password.
    ASSERT_EQ(WriteFileText(dir_.Path() + "premium.pw", std::string(test::kPremiumPassword) + "\n"), 1);
    ASSERT_EQ(WriteFileText(dir_.Path() + "free.pw", std::string(test::kFreePassword) + "\n"), 1);
  }

  // Runs the copy with the demo service's settings; no session bus, so the password is
  // sealed in "local.cfg" and no desktop keyring is touched. Standard input from `input`;
  // `env`: more NAME=VALUE settings.
  int Cli(const std::string& args, std::string* output = nullptr, const std::string& input = "/dev/null",
          const std::string& bootstrap = "", const std::string& env = "") {
    // The shell enters the test's folder first, so "premium.pw" or "free.pw" resolves there, and
    // "&&" keeps the program from running if that fails. `env` stands before the fixed assignments
    // because the env tool takes options such as "-u NAME" only ahead of the first NAME=VALUE.
    // `args` is unquoted and is split into words by the shell. Standard error is merged into the
    // output, so tests can look for error messages there.
    const std::string command = "cd '" + dir_.Path() +
                                "' && env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR " + env +
                                " QUORVEX_CA_BUNDLE='" +
                                test::Certificates().ca + "' QUORVEX_BOOTSTRAP_URL='" +
                                (bootstrap.empty() ? service_->Url("/update/main.dat") : bootstrap) +
                                "' ./quorvex-cli " + args + " <" + input + " 2>&1";
    // Tests compare this result with 0 for success, 1 for a command that was understood but
    // failed, and 2 for a command line that was refused.
    return test::RunShell(command, output);
  }
  std::string Path(const char* name) const { return dir_.Path() + name; }

  static test::DemoService* service_;
  test::TempFolder dir_{"cli"};
};
test::DemoService* CliTest::service_ = nullptr;

TEST_F(CliTest, SignInThenServersWithSavedAccount) {
  std::string output;
  ASSERT_EQ(Cli(std::string("signin ") + test::kPremiumEmail + " --password-file premium.pw", &output), 0) << output;
  EXPECT_NE(output.find("Signed in as premium@demo.quorvex.test (Premium account, End at: 2099-12-31 23:59:59)"),
            std::string::npos)
      << output;
  struct stat info {};
  ASSERT_EQ(::stat(Path("local.cfg").c_str(), &info), 0);
  // The mask drops the file type bits. The file holds the sealed password, so only its owner may
  // read or write it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(FileExists(Path("main.dat")));
  EXPECT_TRUE(FileExists(Path("cache/banner-premium.png")));

  // Neither address nor password is given here, so this run depends on the account that the
  // sign-in saved in the folder.
  ASSERT_EQ(Cli("servers", &output), 0) << output;
  // A trailing "\n" pins the end of a printed line and leading blanks pin its indentation: "
  // Japan\n" has to stand indented, below an unindented region such as "Asia Pacific\n".
  for (const char* expected : {"Asia Pacific\n", "  Japan\n", "Europe\n", "North America\n", "101", "Tokyo 01",
                               " free recommended\n", " premium recommended streaming\n", "vmess",
                               "recommended: 101 102 202 301 302", "Notice: Welcome to the Quorvex demo"}) {
    EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
  }
}

// A package installation (its marker beside the program) keeps each user's files in that
// user's XDG folders and writes nothing beside the program; two users share no account.
TEST_F(CliTest, PackageInstallationKeepsFilesPerUser) {
  // The marker has to exist before the first run, otherwise the sign-in would put its files beside
  // the program.
  ASSERT_EQ(WriteFileText(Path("package-installation"), "package\n"), 1);
  // The XDG variables are removed so that the folders are derived from HOME. If the developer's
  // own session had set them, both users would share one folder and the test would write into it.
  const std::string alice = "-u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME='" + Path("alice") + "'";
  const std::string bob = "-u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME='" + Path("bob") + "'";
  std::string output;
  ASSERT_EQ(Cli(std::string("signin ") + test::kPremiumEmail + " --password-file premium.pw", &output, "/dev/null",
                "", alice),
            0)
      << output;
  struct stat info {};
  ASSERT_EQ(::stat(Path("alice/.config/quorvex/local.cfg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(FileExists(Path("alice/.cache/quorvex/main.dat")));
  EXPECT_TRUE(FileExists(Path("alice/.cache/quorvex/cache/banner-premium.png")));
  for (const char* beside_program : {"local.cfg", "main.dat", "main.tmp", "cache"})
    EXPECT_FALSE(PathExists(Path(beside_program))) << beside_program;

  // Bob runs the same program against the same service, so the failure shows that Alice's saved
  // account is not visible to him. Alice's run afterwards shows that his attempt did not disturb
  // hers.
  EXPECT_EQ(Cli("servers", &output, "/dev/null", "", bob), 1);
  EXPECT_NE(output.find("no saved account"), std::string::npos) << output;
  EXPECT_EQ(Cli("servers", &output, "/dev/null", "", alice), 0) << output;
  EXPECT_NE(output.find(test::kPremiumEmail), std::string::npos) << output;
}

// The window client's start-up settings from the command line: the autostart entry for the
// window client beside quorvex-cli, connect at start in local.cfg, both shown by status.
TEST_F(CliTest, StartUpSettingsOfTheWindowClient) {
  // The configuration folder lies inside the test's folder, so the autostart entry of the person
  // running the tests is not touched.
  const std::string env = "XDG_CONFIG_HOME='" + Path("config") + "'";
  const std::string entry = Path("config/autostart/io.github.quorvex.Quorvex.desktop");
  std::string output;
  EXPECT_EQ(Cli("autostart on", &output, "/dev/null", "", env), 1);  // no window client beside it
  EXPECT_NE(output.find("was not found"), std::string::npos) << output;
  EXPECT_FALSE(PathExists(entry));
  // A stub script is enough: the command needs the window client to be present, and nothing here
  // starts it.
  ASSERT_EQ(WriteFileText(Path("quorvex"), "#!/bin/sh\n", 0755), 1);
  ASSERT_EQ(Cli("autostart on", &output, "/dev/null", "", env), 0) << output;
  EXPECT_NE(ReadFileText(entry).find("Exec=\"" + Path("quorvex") + "\" --minimized"), std::string::npos);
  ASSERT_EQ(Cli("connect-at-start on", &output, "/dev/null", "", env), 0) << output;
  // The whole output is compared, so one extra line would fail the test. No server was named,
  // hence the account's default.
  EXPECT_EQ(output, "connect at start: on (server the account's default)\n");
  ASSERT_EQ(Cli("status", &output, "/dev/null", "", env), 0) << output;
  EXPECT_NE(output.find("start at login: on (" + entry + ")\n"), std::string::npos) << output;
  EXPECT_NE(output.find("connect at start: on"), std::string::npos) << output;

  ASSERT_EQ(Cli("autostart off", &output, "/dev/null", "", env), 0) << output;
  EXPECT_EQ(output, "start at login: off\n");
  EXPECT_FALSE(PathExists(entry));
  ASSERT_EQ(Cli("connect-at-start off", &output, "/dev/null", "", env), 0) << output;
  ASSERT_EQ(Cli("autostart", &output, "/dev/null", "", env), 0) << output;
  EXPECT_EQ(output, "start at login: off\n");
  // An unknown word and a surplus argument both give 2, unlike the missing window client above,
  // which gave 1 for a well-formed command.
  EXPECT_EQ(Cli("connect-at-start maybe", &output, "/dev/null", "", env), 2);
  EXPECT_EQ(Cli("autostart on off", &output, "/dev/null", "", env), 2);
}

TEST_F(CliTest, FreeAccountSeesLockedServers) {
  std::string output;
  // With an address and a password file, "servers" signs in by itself; no "signin" has run in this
  // folder.
  ASSERT_EQ(Cli(std::string("servers ") + test::kFreeEmail + " --password-file free.pw", &output), 0) << output;
  EXPECT_NE(output.find("(Free account)"), std::string::npos) << output;
  EXPECT_NE(output.find("premium (locked: premium)"), std::string::npos) << output;
}

TEST_F(CliTest, PasswordFromStandardInput) {
  std::string output;
  // Without --password-file the password is read from standard input, here redirected from
  // "free.pw".
  EXPECT_EQ(Cli(std::string("signin ") + test::kFreeEmail, &output, "free.pw"), 0) << output;
}

TEST_F(CliTest, WrongPasswordShowsServiceMessage) {
  ASSERT_EQ(WriteFileText(Path("wrong.pw"), "not it\n"), 1);
  std::string output;
  EXPECT_EQ(Cli(std::string("signin ") + test::kFreeEmail + " --password-file wrong.pw", &output), 1);
  EXPECT_NE(output.find("quorvex-cli: Incorrect email or password."), std::string::npos) << output;
  // A refused sign-in must leave nothing behind, or later commands would pick up an account that
  // cannot sign in.
  EXPECT_FALSE(PathExists(Path("local.cfg")));
}

TEST_F(CliTest, PasswordIsNeverAnArgument) {
  std::string output;
  // Arguments can be seen in the system's process list, so a password given as a second word is
  // refused as a usage error. The missing password file below is a well-formed command that fails,
  // hence 1.
  EXPECT_EQ(Cli(std::string("signin ") + test::kFreeEmail + " " + test::kFreePassword, &output), 2) << output;
  EXPECT_EQ(Cli(std::string("signin ") + test::kFreeEmail + " --password-file no-such-file", &output), 1) << output;
}

TEST_F(CliTest, SignUpTwice) {
  ASSERT_EQ(WriteFileText(Path("new.pw"), "a-new-password\n"), 1);
  const std::string email = "cli-" + std::to_string(::getpid()) + "@example.org";
  std::string output;
  ASSERT_EQ(Cli("signup " + email + " --password-file new.pw", &output), 0) << output;
  EXPECT_NE(output.find("Account created."), std::string::npos) << output;
  EXPECT_EQ(Cli("signup " + email + " --password-file new.pw", &output), 1);
  EXPECT_NE(output.find("This email address is already registered."), std::string::npos) << output;
  // The refused second sign-up must also leave the account saved by the first one intact.
  EXPECT_EQ(Cli("signin", &output), 0) << output;  // the saved new account
  EXPECT_NE(output.find(email), std::string::npos) << output;
}

TEST_F(CliTest, ForgottenPasswordWithSavedAccount) {
  const std::string email = "reset-" + std::to_string(::getpid()) + "@example.org";
  ASSERT_EQ(WriteFileText(Path("old.pw"), "old-password\n"), 1);
  ASSERT_EQ(WriteFileText(Path("new.pw"), "new-password\n"), 1);
  std::string output;
  ASSERT_EQ(Cli("signup " + email + " --password-file old.pw", &output), 0) << output;
  ASSERT_EQ(Cli("send-code", &output), 0) << output;  // the saved account
  // The code is taken straight from the demo service, which stands in for reading the email.
  const std::string code = service_->LastCode(email);
  ASSERT_FALSE(code.empty());
  // The code sent must differ from the real one: it is "000000", or "0000001" if the service
  // happened to issue "000000".
  EXPECT_EQ(Cli("reset-password --code 000000" + std::string(code == "000000" ? "1" : "") + " --password-file new.pw",
                &output),
            1);
  // The right code is tried after the wrong one, so a single failed attempt must not use it up.
  ASSERT_EQ(Cli("reset-password --code " + code + " --password-file new.pw", &output), 0) << output;
  EXPECT_EQ(Cli("signin", &output), 0) << output;  // the new password was saved
  EXPECT_EQ(Cli("signin " + email + " --password-file old.pw", &output), 1) << output;
}

TEST_F(CliTest, SignOutForgetsTheAccount) {
  std::string output;
  ASSERT_EQ(Cli(std::string("signin ") + test::kFreeEmail + " --password-file free.pw", &output), 0) << output;
  ASSERT_EQ(Cli("signout", &output), 0) << output;
  // Nothing but the account was stored here, so the whole file goes. When other settings are
  // present, they have to survive, as the next test checks.
  EXPECT_FALSE(PathExists(Path("local.cfg")));
  EXPECT_EQ(Cli("servers", &output), 1);
  EXPECT_NE(output.find("no saved account"), std::string::npos) << output;
}

// The user's own settings outlive the account they were made under.
TEST_F(CliTest, SignOutKeepsConnectAtStart) {
  std::string output;
  ASSERT_EQ(Cli(std::string("signin ") + test::kFreeEmail + " --password-file free.pw", &output), 0) << output;
  ASSERT_EQ(Cli("connect-at-start on", &output), 0) << output;
  ASSERT_EQ(Cli("signout", &output), 0) << output;
  // The account has to be gone although the setting made beside it stays; checking either one
  // alone would miss half of the rule.
  EXPECT_EQ(Cli("servers", &output), 1);
  EXPECT_NE(output.find("no saved account"), std::string::npos) << output;
  ASSERT_EQ(Cli("connect-at-start", &output), 0) << output;
  EXPECT_NE(output.find("connect at start: on"), std::string::npos) << output;
}

TEST_F(CliTest, ConfigShowsRemoteConfiguration) {
  std::string output;
  ASSERT_EQ(Cli("config", &output), 0) << output;
  // Labels are padded to 13 columns: "loginURL" takes 8 and 5 blanks, "mainURL" takes 7 and 6.
  EXPECT_NE(output.find("loginURL     " + service_->Url("/api/login")), std::string::npos) << output;
  EXPECT_NE(output.find("mainURL      " + service_->Url("/mirror/1/main.dat")), std::string::npos) << output;
  EXPECT_NE(output.find(" bak.pac"), std::string::npos) << output;
}

TEST_F(CliTest, FirstStartWithoutServiceFails) {
  std::string output;
  // Nothing listens on this port, so the fetch fails, and the new folder has no earlier "main.dat"
  // to fall back on.
  const std::string down = "https://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/main.dat";
  EXPECT_EQ(Cli(std::string("signin ") + test::kFreeEmail + " --password-file free.pw", &output, "/dev/null", down), 1);
  EXPECT_NE(output.find("no remote configuration"), std::string::npos) << output;
  EXPECT_FALSE(PathExists(Path("main.dat")));
}

}  // namespace
}  // namespace quorvex

#endif  // QUORVEX_CLI_BINARY
