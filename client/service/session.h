#pragma once
// The account session: what the main window keeps for the run, "local.cfg", the
// automatic sign-in at start-up and signing out. Window effects (pop-up pages, side-panel
// texts, timers) belong to the window; these functions keep the state and the files.

#include <string>
#include <vector>

#include "service/password_store.h"
#include "service/service_api.h"
#include "service/service_records.h"

namespace quorvex {

enum CredentialSource { kCredentialsFromForm = 1, kCredentialsFromSettings = 2 };

struct CSession {
  int credential_source = kCredentialsFromForm;
  std::string account;   // e-mail of the signed-in account
  std::string password;  // in memory for the run
  CAccountInfo account_info;
  std::string share;
  RegionMap regions;
  CNoticeInfo notice;
  std::vector<std::string> advert_images;  // cached files, response order
  bool update_pending = false;
};

// Clears account and password. Without "local.cfg" (or with a folder there) sets the source
// to 1 and returns false: the sign-in form stays, no request is sent. Otherwise sets the
// source to 2, reads account and password ("pwd" opened with DecryptPayload; an empty "pwd"
// is looked up in `keyring`, which may be null) and returns true: the caller starts the
// sign-in request with them.
bool RestoreSession(CSession& session, const std::string& dir, CPasswordStore* keyring);
// Writes "account" (from the account data) and the password: into the keyring when it is
// available and takes it (then "pwd" is written empty), else sealed into "pwd".
void SaveSession(CSession& session, const std::string& dir, CPasswordStore* keyring);
// The local part of signing out (steps 2 and 4; a connected tunnel is the caller's first
// step): clears the session, deletes "local.cfg" and the keyring entry.
void SignOutSession(CSession& session, const std::string& dir, CPasswordStore* keyring);

// Applies the result of an account request to the session as the result handlers of Parts
// 5.2 and 5.4 do; true for a success. Sign-in and sign-up clear the region map on every
// result; a failed sign-in returns the credential source to 1. A success stores the
// response (account data, share, region map, notice, advert images cached under
// `cache_dir`, or `dir` when it is empty) and saves the session in `dir`. The password sent
// must already be in `session.password`.
bool ApplyAccountResult(CSession& session, AccountRequest request, const TaskResult& result, const std::string& dir,
                        CPasswordStore* keyring, const std::string& cache_dir = "");

}  // namespace quorvex
