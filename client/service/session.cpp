/*
 * Keeps the signed-in state in step with the settings file and the keyring. RestoreSession loads
 * the saved account at start, ApplyAccountResult turns a service response into session data and
 * saves it through SaveSession, and SignOutSession removes it from memory, file and keyring. The
 * password is stored in one of two places, and an empty "pwd" value in the file points to the
 * keyring.
 */
#include "service/session.h"

#include <utility>
#include <vector>

#include "common/files.h"
#include "common/payload.h"
#include "common/text.h"
#include "service/advert_cache.h"
#include "service/json_util.h"
#include "service/local_settings.h"

namespace quorvex {
namespace {

// No separator is inserted, so dir must be passed ready for joining.
std::string SettingsPath(const std::string& dir) { return dir + kLocalSettingsName; }

}  // namespace

bool RestoreSession(CSession& session, const std::string& dir, CPasswordStore* keyring) {
  session.account.clear();
  session.password.clear();
  const std::string path = SettingsPath(dir);
  if (!FileExists(path)) {
    session.credential_source = kCredentialsFromForm;
    return false;
  }
  session.credential_source = kCredentialsFromSettings;
  session.account = AnsiToUtf8(ReadProfileValue(path, kConfigSection, "account"));
  const std::string sealed = ReadProfileValue(path, kConfigSection, "pwd");
  // A sealed value in the file wins, and the keyring is asked only when there is none. The
  // function returns true even if no password was found, so true means only that the settings file
  // exists.
  if (!sealed.empty()) {
    session.password = AnsiToUtf8(DecryptPayload(sealed));
  } else if (keyring != nullptr && keyring->Available()) {
    keyring->Lookup(session.account, session.password);
  }
  return true;
}

void SaveSession(CSession& session, const std::string& dir, CPasswordStore* keyring) {
  const std::string path = SettingsPath(dir);
  // The account name is taken from the service's response, not from what was typed, so
  // account_info must be filled before this call. The same name is the keyring key that
  // RestoreSession looks up later.
  session.account = session.account_info.email;
  WriteProfileValue(path, kConfigSection, "account", Utf8ToAnsi(session.account));
  const bool in_keyring =
      keyring != nullptr && keyring->Available() && keyring->Store(session.account, session.password);
  // Failures to write are not reported; the next start shows the sign-in form.
  WriteProfileValue(path, kConfigSection, "pwd",
                    in_keyring ? std::string() : EncryptPayload(Utf8ToAnsi(session.password)));
}

void SignOutSession(CSession& session, const std::string& dir, CPasswordStore* keyring) {
  // Has to come before the clearing below, because the keyring entry is found by the account name.
  if (keyring != nullptr && !session.account.empty() && keyring->Available()) keyring->Clear(session.account);
  session.advert_images.clear();
  session.account.clear();
  session.password.clear();
  session.credential_source = kCredentialsFromForm;
  session.notice = CNoticeInfo();
  // The file goes (the account, the sealed password and whatever else of the account an
  // older version wrote); the user's own settings are written back into a new one.
  const std::string path = SettingsPath(dir);
  // The user's settings are held in memory across the deletion; reading them after DeleteFileAt
  // would find nothing.
  std::vector<std::pair<const char*, std::string>> kept;
  for (const char* key : kUserSettingKeys) {
    std::string value = ReadProfileValue(path, kConfigSection, key);
    if (!value.empty()) kept.emplace_back(key, std::move(value));
  }
  DeleteFileAt(path);
  for (const auto& [key, value] : kept) WriteProfileValue(path, kConfigSection, key, value);
}

bool ApplyAccountResult(CSession& session, AccountRequest request, const TaskResult& result, const std::string& dir,
                        CPasswordStore* keyring, const std::string& cache_dir) {
  const bool signs_in = request == AccountRequest::kSignIn || request == AccountRequest::kSignUp;
  // Cleared before the result is judged, so a failed sign-in or sign-up leaves no servers from an
  // earlier account. A failed password reset keeps the list.
  if (signs_in) session.regions.clear();
  if (IsFailureStatus(request, result.code)) {
    if (request == AccountRequest::kSignIn) session.credential_source = kCredentialsFromForm;
    return false;
  }
  // A sent code changes nothing in the session, and nothing is saved.
  if (request == AccountRequest::kSendCode) return true;

  Json::Value document;
  ParseJsonObject(result.message, document);
  session.account_info = ReadAccountInfo(document);
  // A password reset keeps the share text from the earlier sign-in or sign-up.
  if (signs_in) session.share = JsonText(document, "share");
  session.regions = ReadRegionMap(document);
  session.notice = ReadNotice(document);
  // Replaced by every successful account response; the
  // design clears the list for sign-in only, which would repeat images after a sign-up.
  session.advert_images = CacheAdvertImages(cache_dir.empty() ? dir : cache_dir, ReadAdverts(document));
  // Comes after account_info is set, since SaveSession takes the account from it; the password
  // saved is the one already in the session.
  SaveSession(session, dir, keyring);
  return true;
}

}  // namespace quorvex
