/*
 * Supplies the quorvex-cli commands with option parsing, error output and a session that lives for
 * one run. A command parses its arguments, builds one AccountContext, loads the remote
 * configuration and only then signs in, because SignIn takes its URL from that configuration.
 * Requests pass through Run, which applies the answer to the shared session and keeps it in last_
 * for PrintAccount. Failures are printed where they occur, so callers need only turn false into an
 * exit status.
 */
#include "account_context.h"

#include <uv.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "common/files.h"
#include "common/settings.h"
#include "common/user_dirs.h"
#include "password_input.h"
#include "service/http_client.h"
#include "service/json_util.h"

namespace quorvex::cli {

// An option given last without its value falls through to the error branch, as does a second plain
// word once the e-mail is set. On false, options may already be partly filled.
bool ParseOptions(int argc, char** argv, bool accepts_code, Options& options) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--password-file" && i + 1 < argc) {
      options.password_file = argv[++i];
    } else if (accepts_code && arg == "--code" && i + 1 < argc) {
      options.code = argv[++i];
      // Lets a caller tell an empty --code value from no --code at all.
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

// The folder members are built from dir_, so dir_ must stay declared before them in the class.
AccountContext::AccountContext()
    : dir_(ExecutableDir()),
      config_dir_(UserDataDirOf(dir_, UserFiles::kConfig)),
      cache_dir_(UserDataDirOf(dir_, UserFiles::kCache)),
      keyring_(CreateDesktopKeyring()) {
  std::setlocale(LC_ALL, "");  // the locale's character set stands for the ANSI code page
  HttpGlobalInit();
}

AccountContext::~AccountContext() { HttpGlobalCleanup(); }

bool AccountContext::LoadRemoteConfig() {
  const RemoteConfigOutcome outcome = FetchRemoteConfig(cache_dir_, BootstrapUrl(), config_);
  if (outcome.exit) {
    Fail("no remote configuration: \"" + cache_dir_ + "main.dat\" is missing and " + BootstrapUrl() +
         " could not be fetched (set QUORVEX_BOOTSTRAP_URL and QUORVEX_CA_BUNDLE for another service)");
    return false;
  }
  // A result code other than 1 is only a warning: the run goes on with the configuration it has.
  if (outcome.result && outcome.result->code != 1)
    std::fprintf(stderr, "quorvex-cli: %s\n", outcome.result->message.c_str());
  return true;
}

bool AccountContext::ObtainPassword(const Options& options, bool confirm, const char* prompt, std::string& password) {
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
  // Only a terminal is asked twice; piped input supplies the password once, so a second read would
  // find nothing to compare.
  if (confirm && ::isatty(0) && (!PromptPassword("Repeat the password: ", again) || again != password)) {
    Fail("the passwords differ");
    return false;
  }
  return true;
}

bool AccountContext::RestoreSavedAccount() { return RestoreSession(session_, config_dir_, keyring_.get()); }

bool AccountContext::Run(AccountRequest request, std::function<Json::Value()> build_request, const std::string& url) {
  bool success = false;
  RunAccountRequest(
      uv_default_loop(),
      [url, build_request] { return std::make_unique<TaskResult>(SendServiceRequest(url, build_request())); },
      [&](std::unique_ptr<TaskResult> result) {
        // Writes to locals of Run by reference, so RunAccountRequest must deliver the result
        // before it returns.
        success = ApplyAccountResult(session_, request, *result, config_dir_, keyring_.get(), cache_dir_);
        if (!success) Fail(FailureText(request, *result));
        last_ = *result;
      });
  return success;
}

bool AccountContext::SignIn(const std::string& email, const std::string& password) {
  // For a saved account the argument refers to this same string; the self-assignment leaves it
  // unchanged. The request builder captures copies, so it does not depend on the session.
  session_.password = password;
  return Run(
      AccountRequest::kSignIn,
      [email, password] { return BuildSignInRequest(email, password, CurrentRequestContext()); }, config_.loginURL);
}

void AccountContext::PrintAccount() const {
  const CAccountInfo& info = session_.account_info;
  // Any group other than "free" prints as Premium with its end date.
  std::printf("Signed in as %s (%s account", info.email.c_str(), info.group == "free" ? "Free" : "Premium");
  if (info.group != "free") std::printf(", End at: %s", info.expires.c_str());
  std::printf(")\n");
  Json::Value document;
  if (ParseJsonObject(last_.message, document) && !JsonText(document, "message").empty())
    std::printf("%s\n", JsonText(document, "message").c_str());
}

bool SignInAsAsked(AccountContext& context, const Options& options) {
  if (!options.email.empty()) {
    std::string password;
    if (!context.ObtainPassword(options, false, "Password: ", password)) return false;
    // Marks typed credentials before the request, since the answer is applied to this session.
    context.session().credential_source = kCredentialsFromForm;
    return context.SignIn(options.email, password);
  }
  // "local.cfg" may hold only the user's own settings (kept by a sign-out).
  if (!context.RestoreSavedAccount() || context.session().account.empty()) {
    Fail("no saved account: sign in first with \"quorvex-cli signin EMAIL\"");
    return false;
  }
  return context.SignIn(context.session().account, context.session().password);
}

bool EmailAsAsked(AccountContext& context, Options& options) {
  if (!options.email.empty()) return true;
  if (context.RestoreSavedAccount() && !context.session().account.empty()) {
    options.email = context.session().account;
    return true;
  }
  Fail("give the account's EMAIL (no saved account)");
  return false;
}

}  // namespace quorvex::cli
