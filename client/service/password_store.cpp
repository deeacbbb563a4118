/*
 * Keeps account passwords in the desktop's secret service through libsecret. Available asks the
 * session bus whether such a service is running or can be started, so a caller can find out before
 * storing anything. The other operations find an entry by the schema and the account name. They
 * are synchronous and block the calling thread, possibly while the user answers an unlock prompt.
 */
#include "service/password_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

#include "common/files.h"

namespace quorvex {
namespace {

// Applies to each bus call; Available may make two, so they can wait 6 seconds together.
constexpr int kBusCallTimeoutMs = 3000;
constexpr char kSecretsBusName[] = "org.freedesktop.secrets";

// With SECRET_SCHEMA_NONE the schema name is part of the match, so changing it or the "account"
// attribute would leave saved passwords unfound. The entry with the null name ends the attribute
// list.
const SecretSchema* AccountSchema() {
  static const SecretSchema schema = {
      "net.quorvex.Account",
      SECRET_SCHEMA_NONE,
      {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// A session bus is only used when one is announced: g_bus_get would otherwise try to
// auto-launch one through X11.
bool SessionBusAnnounced() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  // Without an address, the usual place of the user bus socket is tried.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime != '\0' && PathExists(std::string(runtime) + "/bus");
}

// Serves two bus methods with different replies. With `name`, the method takes it and answers one
// boolean; with null, it takes nothing and answers a list of names, which is searched for
// kSecretsBusName.
bool BusCallHasName(GDBusConnection* bus, const char* method, const char* name) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                                  name != nullptr ? g_variant_new("(s)", name) : nullptr, nullptr,
                                  G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    g_clear_error(&error);
    return false;
  }
  bool found = false;
  if (name != nullptr) {
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    found = owned != FALSE;
  } else {
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar* entry = nullptr;
    // "&s" borrows each string from `reply`, so entries are not freed and `reply` is released only
    // after the loop.
    while (g_variant_iter_loop(names, "&s", &entry)) {
      if (g_strcmp0(entry, kSecretsBusName) == 0) found = true;
    }
    g_variant_iter_free(names);
  }
  g_variant_unref(reply);
  return found;
}

class CDesktopKeyring : public CPasswordStore {
 public:
  // A running service owns its name; one not yet started appears only among the activatable names,
  // which the second call checks.
  bool Available() override {
    if (!SessionBusAnnounced()) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
      g_clear_error(&error);
      return false;
    }
    const bool answers =
        BusCallHasName(bus, "NameHasOwner", kSecretsBusName) || BusCallHasName(bus, "ListActivatableNames", nullptr);
    g_object_unref(bus);
    return answers;
  }

  bool Store(const std::string& account, const std::string& password) override {
    GError* error = nullptr;
    const std::string label = "Quorvex account " + account;
    // The label is only for display in keyring tools. The attribute pairs identify the entry, so
    // storing again for the same account replaces its password; the final null ends the pairs.
    const gboolean stored =
        secret_password_store_sync(AccountSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
                                   &error, "account", account.c_str(), nullptr);
    g_clear_error(&error);
    return stored != FALSE;
  }

  bool Lookup(const std::string& account, std::string& password) override {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(AccountSchema(), nullptr, &error, "account", account.c_str(), nullptr);
    g_clear_error(&error);
    // No entry and a failed call look the same to the caller, and `password` keeps its old value
    // in both cases.
    if (found == nullptr) return false;
    password = found;
    // Unlike g_free, this wipes the password from memory before releasing it.
    secret_password_free(found);
    return true;
  }

  // Failures are dropped, so the caller cannot tell whether an entry was removed.
  void Clear(const std::string& account) override {
    GError* error = nullptr;
    secret_password_clear_sync(AccountSchema(), nullptr, &error, "account", account.c_str(), nullptr);
    g_clear_error(&error);
  }
};

}  // namespace

// Creating the object does not contact the bus; that first happens in its methods.
std::unique_ptr<CPasswordStore> CreateDesktopKeyring() { return std::make_unique<CDesktopKeyring>(); }

}  // namespace quorvex
