// GNOME's proxy settings (org.gnome.system.proxy and its children http, https, ftp, socks)
// through GIO GSettings.

#include <gio/gio.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "desktop_proxies.h"

namespace quorvex {
namespace {

constexpr const char* kProxySchema = "org.gnome.system.proxy";
constexpr std::array<const char*, 4> kEndpointChildren = {"http", "https", "ftp", "socks"};

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using SettingsPtr = std::unique_ptr<GSettings, GObjectUnref>;

struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using SchemaPtr = std::unique_ptr<GSettingsSchema, SchemaUnref>;

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// GIO aborts the process when asked for a schema that is not installed, so every schema is
// looked up first.
SchemaPtr LookupSchema(const std::string& id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  return SchemaPtr(g_settings_schema_source_lookup(source, id.c_str(), TRUE));
}

// A value is checked against the schema (type and range) before anything is written, so that
// a bad record is refused as a whole instead of half-applied.
bool FitsKey(GSettingsSchema* schema, const char* key, GVariant* value) {
  if (!g_settings_schema_has_key(schema, key)) return false;
  GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
  bool fits = g_variant_is_of_type(value, g_settings_schema_key_get_value_type(schemaKey)) &&
              g_settings_schema_key_range_check(schemaKey, value);
  g_settings_schema_key_unref(schemaKey);
  return fits;
}

// GSettings objects deliver their change notifications, and the keyfile backend its
// reloads of a file changed on disk, in the main context that was the thread's default when
// they were made. Made on a worker thread without one, that is the process's global context,
// which the window's thread runs: a notification there raced the worker that owns and frees
// the objects (a corrupted heap), and a reload there could put back a value the worker had
// just replaced (a setting not restored). A context of their own, never run, keeps them on
// the thread that uses them.
class PrivateMainContext {
 public:
  PrivateMainContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PrivateMainContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  PrivateMainContext(const PrivateMainContext&) = delete;
  PrivateMainContext& operator=(const PrivateMainContext&) = delete;

 private:
  GMainContext* context_;
};

struct PendingValue {
  GSettings* settings;
  const char* key;
  VariantPtr value;
};

class CGnomeDesktopProxy final : public CDesktopProxy {
 public:
  bool Read(DesktopProxySettings& settings) override {
    PrivateMainContext context;  // outlives the settings objects below
    SettingsPtr root;
    std::array<SettingsPtr, 4> children;
    if (!Open(root, children)) return false;
    DesktopProxySettings read;
    read.mode = TakeString(g_settings_get_string(root.get(), "mode"));
    read.autoconfig_url = TakeString(g_settings_get_string(root.get(), "autoconfig-url"));
    gchar** hosts = g_settings_get_strv(root.get(), "ignore-hosts");
    for (gchar** host = hosts; host != nullptr && *host != nullptr; ++host) read.ignore_hosts.emplace_back(*host);
    g_strfreev(hosts);
    std::array<ProxyEndpoint*, 4> endpoints = {&read.http, &read.https, &read.ftp, &read.socks};
    for (size_t i = 0; i < endpoints.size(); ++i) {
      endpoints[i]->host = TakeString(g_settings_get_string(children[i].get(), "host"));
      endpoints[i]->port = g_settings_get_int(children[i].get(), "port");
    }
    settings = std::move(read);
    return true;
  }

  bool Write(const DesktopProxySettings& settings) override {
    // GSettings holds UTF-8 only; GVariant refuses other text with a critical warning.
    if (!AllUtf8(settings)) return false;
    PrivateMainContext context;  // outlives the settings objects below
    SettingsPtr root;
    std::array<SettingsPtr, 4> children;
    if (!Open(root, children)) return false;
    std::vector<std::string> hostCopies(settings.ignore_hosts);
    std::vector<const gchar*> hosts;
    for (const std::string& host : hostCopies) hosts.push_back(host.c_str());

    // Endpoints first and the mode last: a reader that sees the new mode also sees the
    // hosts and ports that belong to it.
    std::vector<PendingValue> pending;
    std::array<const ProxyEndpoint*, 4> endpoints = {&settings.http, &settings.https, &settings.ftp, &settings.socks};
    for (size_t i = 0; i < endpoints.size(); ++i) {
      pending.push_back({children[i].get(), "host", Floating(g_variant_new_string(endpoints[i]->host.c_str()))});
      pending.push_back({children[i].get(), "port", Floating(g_variant_new_int32(endpoints[i]->port))});
    }
    pending.push_back(
        {root.get(), "ignore-hosts", Floating(g_variant_new_strv(hosts.data(), static_cast<gssize>(hosts.size())))});
    pending.push_back({root.get(), "autoconfig-url", Floating(g_variant_new_string(settings.autoconfig_url.c_str()))});
    pending.push_back({root.get(), "mode", Floating(g_variant_new_string(settings.mode.c_str()))});

    for (const PendingValue& item : pending) {
      GSettingsSchema* schema = nullptr;
      g_object_get(item.settings, "settings-schema", &schema, nullptr);
      SchemaPtr owned(schema);
      if (schema == nullptr || !FitsKey(schema, item.key, item.value.get())) return false;
      if (!g_settings_is_writable(item.settings, item.key)) return false;
    }
    bool written = true;
    for (const PendingValue& item : pending)
      written = g_settings_set_value(item.settings, item.key, item.value.get()) && written;
    // Another process (a browser, gsettings) must see the change once Write returns.
    g_settings_sync();
    return written;
  }

 private:
  static std::string TakeString(gchar* value) {
    std::string text = value != nullptr ? value : "";
    g_free(value);
    return text;
  }

  static bool Utf8(const std::string& text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
  }

  static bool AllUtf8(const DesktopProxySettings& settings) {
    bool valid = Utf8(settings.mode) && Utf8(settings.autoconfig_url);
    for (const std::string& host : settings.ignore_hosts) valid = valid && Utf8(host);
    for (const ProxyEndpoint* endpoint : {&settings.http, &settings.https, &settings.ftp, &settings.socks})
      valid = valid && Utf8(endpoint->host);
    return valid;
  }

  static VariantPtr Floating(GVariant* value) { return VariantPtr(g_variant_ref_sink(value)); }

  static bool Open(SettingsPtr& root, std::array<SettingsPtr, 4>& children) {
    SchemaPtr rootSchema = LookupSchema(kProxySchema);
    if (rootSchema == nullptr) return false;
    for (const char* key : {"mode", "autoconfig-url", "ignore-hosts"})
      if (!g_settings_schema_has_key(rootSchema.get(), key)) return false;
    for (size_t i = 0; i < kEndpointChildren.size(); ++i) {
      SchemaPtr childSchema = LookupSchema(std::string(kProxySchema) + "." + kEndpointChildren[i]);
      if (childSchema == nullptr || !g_settings_schema_has_key(childSchema.get(), "host") ||
          !g_settings_schema_has_key(childSchema.get(), "port"))
        return false;
      children[i].reset(g_settings_new_full(childSchema.get(), nullptr, nullptr));
    }
    root.reset(g_settings_new_full(rootSchema.get(), nullptr, nullptr));
    return true;
  }
};

}  // namespace

std::unique_ptr<CDesktopProxy> CreateGsettingsDesktopProxy() { return std::make_unique<CGnomeDesktopProxy>(); }

}  // namespace quorvex
