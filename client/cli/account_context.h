#pragma once
// What the commands of quorvex-cli share with the window client: the executable directory,
// libcurl, the remote configuration of this run, the keyring and the account session.

#include <functional>
#include <memory>
#include <string>

#include <json/value.h>

#include "service/password_store.h"
#include "service/remote_config.h"
#include "service/service_api.h"
#include "service/session.h"

namespace quorvex::cli {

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
bool ParseOptions(int argc, char** argv, bool accepts_code, Options& options);
// Prints "quorvex-cli: TEXT" on stderr; returns kExitFailure.
int Fail(const std::string& text);

class AccountContext {
 public:
  AccountContext();
  ~AccountContext();
  AccountContext(const AccountContext&) = delete;
  AccountContext& operator=(const AccountContext&) = delete;

  // The remote configuration steps. False when the client would close: no "main.dat" at all.
  bool LoadRemoteConfig();
  // The password for EMAIL: --password-file, else a prompt (twice when `confirm`).
  bool ObtainPassword(const Options& options, bool confirm, const char* prompt, std::string& password);
  // The saved account of "local.cfg", as the automatic sign-in reads it.
  bool RestoreSavedAccount();
  // Runs one account request as the window does (libuv work, result on this thread) and
  // applies it to the session; prints the failure text. True on success.
  bool Run(AccountRequest request, std::function<Json::Value()> build_request, const std::string& url);
  bool SignIn(const std::string& email, const std::string& password);
  void PrintAccount() const;

  // The program folder, and the folders of the user's own files (the same for a folder
  // installation): "local.cfg" in config_dir(), "main.dat" and "cache/" in cache_dir().
  const std::string& dir() const { return dir_; }
  const std::string& config_dir() const { return config_dir_; }
  const std::string& cache_dir() const { return cache_dir_; }
  CRemoteConfig& config() { return config_; }
  CSession& session() { return session_; }
  CPasswordStore* keyring() { return keyring_.get(); }

 private:
  std::string dir_;
  std::string config_dir_;
  std::string cache_dir_;
  std::unique_ptr<CPasswordStore> keyring_;
  CRemoteConfig config_;
  CSession session_;
  TaskResult last_;
};

// Signs in with EMAIL and a password, or with the saved account when EMAIL is absent.
bool SignInAsAsked(AccountContext& context, const Options& options);
// The saved account's e-mail when EMAIL is absent.
bool EmailAsAsked(AccountContext& context, Options& options);

}  // namespace quorvex::cli
