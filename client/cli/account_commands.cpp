/*
 * Carries out the account subcommands of the command-line client, each returning an exit status.
 * Arguments are checked before an AccountContext exists, so a usage error touches neither the
 * network nor the saved account. The context then holds the state shared by the steps: the remote
 * configuration, the session and the keyring. Except for signing out, a command must load the
 * remote configuration first, because it supplies the URLs that the requests and the config
 * listing use. Requests go through the context's Run, and results are printed only after it
 * succeeds.
 */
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

#include "account_context.h"
#include "common/files.h"
#include "common/settings.h"
#include "service/http_client.h"
#include "service/json_util.h"
#include "service/password_store.h"
#include "service/remote_config.h"
#include "service/service_api.h"
#include "service/session.h"

namespace {

using namespace quorvex;
using namespace quorvex::cli;

// Pads on the right and never cuts: "US" at width 3 becomes "US ", while a longer text is returned
// whole and pushes the later columns along. The size test also keeps the unsigned subtraction from
// wrapping.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Prints headings whenever the region or country differs from the previous row, so it relies on
// ListServers keeping equal ones next to each other; a region that came back later would get a
// second heading.
void PrintServers(const CSession& session) {
  const bool free_account = session.account_info.group == "free";
  size_t count = 0;
  // These point into the servers vector below, which is const and outlives them, so they stay
  // valid for the summary lines.
  std::vector<const CListedServer*> recommended, streaming;
  const std::vector<CListedServer> servers = ListServers(session.regions);
  std::string region, country;
  for (const CListedServer& server : servers) {
    if (server.region != region) {
      region = server.region;
      // Forgetting the country makes the first row of a new region print its country heading, even
      // if the previous region ended with the same country name.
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
    // Only a label: a locked server is still counted and can still appear in the recommended and
    // streaming lists. Accounts of any other group never see it.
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
  // The order matters: the short circuit skips the sign-in when the configuration could not be
  // loaded.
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
  // Put into the session before the request runs, because the request builder below carries only
  // its own copy of the password.
  context.session().password = password;
  const std::string email = options.email;
  // Run receives a builder and not a finished request, so CurrentRequestContext() is evaluated
  // when the builder is called. The strings are captured by value, which frees the builder from
  // the lifetime of these locals.
  if (!context.Run(
          AccountRequest::kSignUp,
          [email, password] { return BuildSignUpRequest(email, password, CurrentRequestContext()); },
          context.config().regURL))
    return kExitFailure;
  std::printf("Account created.\n");
  context.PrintAccount();
  return kExitSuccess;
}

// Needs no password and signs nobody in, so no account is printed at the end. The code it requests
// is the one that RunResetPasswordCommand takes through --code.
int RunSendCodeCommand(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, false, options)) return kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig() || !EmailAsAsked(context, options)) return kExitFailure;
  // Read only after EmailAsAsked has succeeded: a missing address is not a usage error here,
  // unlike in RunSignUpCommand.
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
  // The one command that passes true here, and the one that then insists on has_code.
  if (!ParseOptions(argc, argv, true, options)) return kExitUsage;
  if (!options.has_code)
    return Fail("usage: quorvex-cli reset-password [EMAIL] --code C [--password-file F]"), kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig() || !EmailAsAsked(context, options)) return kExitFailure;
  std::string password;
  if (!context.ObtainPassword(options, true, "New password: ", password)) return kExitFailure;
  // The new password is what the session saves after the reset: the password held from before
  // the reset is stale, and saving it would break the next automatic sign-in.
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
  // An address is refused because the command acts on the saved account, not on one named by the
  // user.
  if (!ParseOptions(argc, argv, false, options) || !options.email.empty()) return kExitUsage;
  AccountContext context;
  // Restoring comes first so that SignOutSession works on the saved account's session. The result
  // only selects the message: the sign-out runs either way, and having nothing saved still counts
  // as success.
  const bool saved = context.RestoreSavedAccount();
  SignOutSession(context.session(), context.config_dir(), context.keyring());
  std::printf(saved ? "Signed out; the saved account is forgotten.\n" : "No account was saved.\n");
  return kExitSuccess;
}

// The list comes from session.regions, so the sign-in has to succeed before PrintServers runs.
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
  // argc does not include the subcommand's own name, so a plain call arrives with 0 and any extra
  // argument is a usage error.
  if (argc != 0) return kExitUsage;
  AccountContext context;
  if (!context.LoadRemoteConfig()) return kExitFailure;
  const CRemoteConfig& config = context.config();
  // The file name is appended directly to cache_dir(), so the printed path is right only if that
  // directory ends with a slash.
  std::printf("main.dat     %smain.dat\nbootstrap    %s\n", context.cache_dir().c_str(), BootstrapUrl().c_str());
  // Holds pointers to the configuration's own strings, which live as long as context. An empty URL
  // still prints its label, so a missing value is visible.
  const std::pair<const char*, const std::string*> urls[] = {
      {"loginURL", &config.loginURL},     {"regURL", &config.regURL},          {"forgetURL", &config.forgetURL},
      {"connectURL", &config.connectURL}, {"payURL", &config.payURL},          {"helpURL", &config.helpURL},
      {"chatURL", &config.chatURL},       {"downloadURL", &config.downloadURL}};
  for (const auto& [name, value] : urls) std::printf("%-12s %s\n", name, value->c_str());
  for (const std::string& mirror : config.mainURL) std::printf("%-12s %s\n", "mainURL", mirror.c_str());
  // Each entry is keyed path first, but the checksum is printed first.
  for (const auto& [path, md5] : config.windows) std::printf("%-12s %s %s\n", "windows", md5.c_str(), path.c_str());
  return kExitSuccess;
}
