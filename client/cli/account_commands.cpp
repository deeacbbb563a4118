#include "account_commands.h"

#include <uv.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/settings.h"
#include "password_input.h"
#include "service/http_client.h"
#include "service/json_util.h"
#include "service/password_store.h"
#include "service/remote_config.h"
#include "service/service_api.h"
#include "service/session.h"

namespace {

using namespace quorvex;

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct Options {
  std::string email;
  std::string password_file;
  std::string code;
  bool has_code = false;
};

// EMAIL (optional unless stated) and the options of the account commands.
bool ParseOptions(int argc, char** argv, bool accepts_code, Options& options) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--password-file" && i + 1 < argc) {
      options.password_file = argv[++i];
    } else if (accepts_code && arg == "--code" && i + 1 < argc) {
      options.code = argv[++i];
      options.has_code = true;
    } else if (!arg.empty() && arg[0] != '-' && options.email.empty()) {
      options.email = arg;
    } else {
      std::fprintf(stderr, "quorvex-cli: unexpected argument \"%s\"\n", arg.c_str());
      return false;
    }
  }
  return true;
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "quorvex-cli: %s\n", text.c_str());
  return kExitFailure;
}

// What every account command shares with the window client: the executable directory,
// libcurl, the remote configuration of this run and the keyring.
class AccountContext {
 public:
  AccountContext() : dir_(ExecutableDir()), keyring_(CreateDesktopKeyring()) {
    std::setlocale(LC_ALL, "");  // the locale's character set stands for the ANSI code page
    HttpGlobalInit();
  }
  ~AccountContext() { HttpGlobalCleanup(); }

  // The remote configuration steps. False when the client would close: no "main.dat" at all.
  bool LoadRemoteConfig() {
    const RemoteConfigOutcome outcome = FetchRemoteConfig(dir_, BootstrapUrl(), config_);
    if (outcome.exit) {
      Fail("no remote configuration: \"" + dir_ + "main.dat\" is missing and " + BootstrapUrl() +
           " could not be fetched (set QUORVEX_BOOTSTRAP_URL and QUORVEX_CA_BUNDLE for another service)");
      return false;
    }
    if (outcome.result && outcome.result->code != 1)
      std::fprintf(stderr, "quorvex-cli: %s\n", outcome.result->message.c_str());
    return true;
  }

  // The password for EMAIL: --password-file, else a prompt (twice when `confirm`).
  bool ObtainPassword(const Options& options, bool confirm, const char* prompt, std::string& password) {
    if (!options.password_file.empty()) {
      if (ReadPasswordFile(options.password_file, password)) return true;
      Fail("cannot read the password file " + options.password_file);
      return false;
    }
    if (!PromptPassword(prompt, password)) {
      Fail("no password given");
      return false;
    }
    std::string again;
    if (confirm && ::isatty(0) && (!PromptPassword("Repeat the password: ", again) || again != password)) {
      Fail("the passwords differ");
      return false;
    }
    return true;
  }

  // The saved account of "local.cfg", as the automatic sign-in reads it.
  bool RestoreSavedAccount() { return RestoreSession(session_, dir_, keyring_.get()); }

  // Runs one account request as the window does (libuv work, result on this thread) and
  // applies it to the session; prints the failure text. True on success.
  bool Run(AccountRequest request, std::function<Json::Value()> build_request, const std::string& url) {
    bool success = false;
    RunAccountRequest(
        uv_default_loop(),
        [url, build_request] { return std::make_unique<TaskResult>(SendServiceRequest(url, build_request())); },
        [&](std::unique_ptr<TaskResult> result) {
          success = ApplyAccountResult(session_, request, *result, dir_, keyring_.get());
          if (!success) Fail(FailureText(request, *result));
          last_ = *result;
        });
    return success;
  }

  bool SignIn(const std::string& email, const std::string& password) {
    session_.password = password;
    return Run(
        AccountRequest::kSignIn,
        [email, password] { return BuildSignInRequest(email, password, CurrentRequestContext()); }, config_.loginURL);
  }

  void PrintAccount() const {
    const CAccountInfo& info = session_.account_info;
    std::printf("Signed in as %s (%s account", info.email.c_str(), info.group == "free" ? "Free" : "Premium");
    if (info.group != "free") std::printf(", End at: %s", info.expires.c_str());
    std::printf(")\n");
    Json::Value document;
    if (ParseJsonObject(last_.message, document) && !JsonText(document, "message").empty())
      std::printf("%s\n", JsonText(document, "message").c_str());
  }

  const std::string& dir() const { return dir_; }
  CRemoteConfig& config() { return config_; }
  CSession& session() { return session_; }
  CPasswordStore* keyring() { return keyring_.get(); }

 private:
  std::string dir_;
  std::unique_ptr<CPasswordStore> keyring_;
  CRemoteConfig config_;
  CSession session_;
  TaskResult last_;
};

// Signs in with EMAIL and a password, or with the saved account when EMAIL is absent.
bool SignInAsAsked(AccountContext& context, const Options& options) {
  if (!options.email.empty()) {
    std::string password;
    if (!context.ObtainPassword(options, false, "Password: ", password)) return false;
    context.session().credential_source = kCredentialsFromForm;
    return context.SignIn(options.email, password);
  }
  if (!context.RestoreSavedAccount()) {
    Fail("no saved account: sign in first with \"quorvex-cli signin EMAIL\"");
    return false;
  }
  return context.SignIn(context.session().account, context.session().password);
}

// The saved account's e-mail when EMAIL is absent.
bool EmailAsAsked(AccountContext& context, Options& options) {
  if (!options.email.empty()) return true;
  if (context.RestoreSavedAccount() && !context.session().account.empty()) {
    options.email = context.session().account;
    return true;
  }
  Fail("give the account's EMAIL (no saved account)");
  return false;
}

std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void PrintServers(const CSession& session) {
  const bool free_account = session.account_info.group == "free";
  size_t count = 0;
  std::vector<const CListedServer*> recommended, streaming;
  const std::vector<CListedServer> servers = ListServers(session.regions);
  std::string region, country;
  for (const CListedServer& server : servers) {
    if (server.region != region) {
      region = server.region;
      country.clear();
      std::printf("%s\n", region.c_str());
    }
    if (server.country != country) {
      country = server.country;
      std::printf("  %s\n", country.c_str());
    }
    const CServerItem& item = server.item;
    const bool free_server = item.group == "free";
    std::string line = "    " + Padded(item.serverid, 6) + " " + Padded(item.servername, 28) + " " +
                       Padded(item.country, 3) + " " + Padded(item.protocol, 6) + " " +
                       (free_server ? "free" : "premium");
    if (item.recommend) line += " recommended";
    if (item.video) line += " streaming";
    if (free_account && !free_server) line += " (locked: premium)";
    std::printf("%s\n", line.c_str());
    if (item.recommend) recommended.push_back(&server);
    if (item.video) streaming.push_back(&server);
    ++count;
  }
  if (!session.notice.Empty())
    std::printf("Notice: %s - %s\n", session.notice.title.c_str(), session.notice.content.c_str());
  std::printf("%zu servers; recommended:", count);
  for (const CListedServer* server : recommended) std::printf(" %s", server->item.serverid.c_str());
  std::printf("; streaming:");
  for (const CListedServer* server : streaming) std::printf(" %s", server->item.serverid.c_str());
  std::printf("\n");
}

}  // namespace

int RunSignInCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, false, options)) return kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig() || !SignInAsAsked(context, options)) return kExitFailure;
  context.PrintAccount();
  return kExitSuccess;
}

int RunSignUpCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, false, options)) return kExitUsage;
  if (options.email.empty()) return Fail("usage: quorvex-cli signup EMAIL [--password-file F]"), kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig()) return kExitFailure;
  std::string password;
  if (!context.ObtainPassword(options, true, "Choose a password: ", password)) return kExitFailure;
  context.session().password = password;
  const std::string email = options.email;
  if (!context.Run(
          AccountRequest::kSignUp,
          [email, password] { return BuildSignUpRequest(email, password, CurrentRequestContext()); },
          context.config().regURL))
    return kExitFailure;
  std::printf("Account created.\n");
  context.PrintAccount();
  return kExitSuccess;
}

int RunSendCodeCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, false, options)) return kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig() || !EmailAsAsked(context, options)) return kExitFailure;
  const std::string email = options.email;
  if (!context.Run(
          AccountRequest::kSendCode, [email] { return BuildSendCodeRequest(email, CurrentRequestContext()); },
          context.config().forgetURL))
    return kExitFailure;
  std::printf("A verification code was sent to %s; then run: quorvex-cli reset-password %s --code CODE\n",
              email.c_str(), email.c_str());
  return kExitSuccess;
}

int RunResetPasswordCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, true, options)) return kExitUsage;
  if (!options.has_code)
    return Fail("usage: quorvex-cli reset-password [EMAIL] --code C [--password-file F]"), kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig() || !EmailAsAsked(context, options)) return kExitFailure;
  std::string password;
  if (!context.ObtainPassword(options, true, "New password: ", password)) return kExitFailure;
  // The new password is what the session saves after the reset (the design keeps whatever
  // password was in memory, which would save a stale one).
  context.session().password = password;
  const std::string email = options.email, code = options.code;
  if (!context.Run(
          AccountRequest::kResetPassword,
          [email, code, password] { return BuildResetPasswordRequest(email, code, password, CurrentRequestContext()); },
          context.config().forgetURL))
    return kExitFailure;
  std::printf("Password changed.\n");
  context.PrintAccount();
  return kExitSuccess;
}

int RunSignOutCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, false, options) || !options.email.empty()) return kExitUsage;
  AccountContext context;
  const bool saved = context.RestoreSavedAccount();
  SignOutSession(context.session(), context.dir(), context.keyring());
  std::printf(saved ? "Signed out; the saved account is forgotten.\n" : "No account was saved.\n");
  return kExitSuccess;
}

int RunServersCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, false, options)) return kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig() || !SignInAsAsked(context, options)) return kExitFailure;
  context.PrintAccount();
  PrintServers(context.session());
  return kExitSuccess;
}

int RunConfigCommand(int argc, char** argv) {
  if (argc != 0) return kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig()) return kExitFailure;
  const CRemoteConfig& config = context.config();
  std::printf("main.dat     %smain.dat\nbootstrap    %s\n", context.dir().c_str(), BootstrapUrl().c_str());
  const std::pair<const char*, const std::string*> urls[] = {
      {"loginURL", &config.loginURL},     {"regURL", &config.regURL},          {"forgetURL", &config.forgetURL},
      {"connectURL", &config.connectURL}, {"payURL", &config.payURL},          {"helpURL", &config.helpURL},
      {"chatURL", &config.chatURL},       {"downloadURL", &config.downloadURL}};
  for (const auto& [name, value] : urls) std::printf("%-12s %s\n", name, value->c_str());
  for (const std::string& mirror : config.mainURL) std::printf("%-12s %s\n", "mainURL", mirror.c_str());
  for (const auto& [path, md5] : config.windows) std::printf("%-12s %s %s\n", "windows", md5.c_str(), path.c_str());
  return kExitSuccess;
}
