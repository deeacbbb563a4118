#pragma once
// Where the saved password goes: the desktop keyring through
// libsecret when a Secret Service answers on the session bus; otherwise the caller seals it
// into "local.cfg", the file other versions of the client read it from. The interface is the
// seam tests replace.

#include <memory>
#include <string>

namespace quorvex {

class CPasswordStore {
 public:
  virtual ~CPasswordStore() = default;
  // True when the store can be used now (a Secret Service answers).
  virtual bool Available() = 0;
  virtual bool Store(const std::string& account, const std::string& password) = 0;
  // False when nothing is stored for the account.
  virtual bool Lookup(const std::string& account, std::string& password) = 0;
  virtual void Clear(const std::string& account) = 0;
};

// The libsecret keyring (collection "default", schema "net.quorvex.Account", attribute
// "account"). Available() is false without a session bus, or when no Secret Service owns or
// can be activated for org.freedesktop.secrets; no bus is ever auto-launched.
std::unique_ptr<CPasswordStore> CreateDesktopKeyring();

}  // namespace quorvex
