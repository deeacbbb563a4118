// CreatePlugin: the one table of plug-in names.
#include <strings.h>

#include <iterator>

#include "links/wire_names.h"

#include "plugins/obfs.h"
#include "plugins/obfs_http_simple.h"
#include "plugins/obfs_tls12_ticket_auth.h"
#include "plugins/protocol_auth_aes128.h"
#include "plugins/protocol_auth_chain_a.h"
#include "plugins/protocol_auth_sha1_v4.h"

namespace {

using Factory = std::unique_ptr<CObfs> (*)(const char* name, const std::string& parameter);

// One row of the table: a name and the function that builds its plug-in. It holds only plain
// pointers, so the table can be constexpr and checked at compile time.
struct PluginEntry {
  const char* name;
  Factory create;  // nullptr while that plug-in is not built
};

// One class can serve several rows because the name reaches its constructor: auth_aes128_md5 and
// auth_aes128_sha1 build the same type and differ only in the name passed. Types built without
// arguments need a lambda instead.
template <typename T>
std::unique_ptr<CObfs> MakeNamed(const char* name, const std::string& parameter) {
  return std::make_unique<T>(name, parameter);
}

// The stored name is the table's spelling, whatever the caller's case.
constexpr PluginEntry kPlugins[] = {
    {"origin",
     [](const char*, const std::string&) -> std::unique_ptr<CObfs> { return std::make_unique<CProtocolOrigin>(); }},
    {"auth_sha1_v4", MakeNamed<CProtocol_auth_sha1_v4>},
    {"auth_aes128_md5", MakeNamed<CProtocol_auth_aes128_md5>},
    {"auth_aes128_sha1", MakeNamed<CProtocol_auth_aes128_md5>},
    {"auth_chain_a", MakeNamed<CProtocolAuthChainA>},
    {"plain", [](const char*, const std::string&) -> std::unique_ptr<CObfs> { return std::make_unique<CObfsPlain>(); }},
    {"http_simple", MakeNamed<CObfsHttpSimple>},
    {"http_post", MakeNamed<CObfsHttpSimple>},
    {"random_head", MakeNamed<CObfsRandomHead>},
    {"tls1.2_ticket_auth", MakeNamed<CObfsTls12TickAuth>},
    {"tls1.2_ticket_fastauth", MakeNamed<CObfsTls12TickAuth>},
};

// The entries are exactly the protocol and obfuscator names of the wire-name list.
constexpr bool EntriesMatchTheWireNames() {
  // The loop below only looks from the table to the lists, so the count is what catches a listed
  // name that has no row here. This relies on no name having two rows.
  if (std::size(kPlugins) != std::size(links::kProtocolPlugins) + std::size(links::kObfsPlugins)) return false;
  for (const PluginEntry& entry : kPlugins) {
    if (!links::ListsName(links::kProtocolPlugins, entry.name) && !links::ListsName(links::kObfsPlugins, entry.name))
      return false;
  }
  return true;
}
static_assert(EntriesMatchTheWireNames(), "the plug-in table and links::kProtocolPlugins/kObfsPlugins differ");

}  // namespace

// Returns nullptr for an unknown or empty name as well as for a row without a factory, so callers
// must check the result.
std::unique_ptr<CObfs> CreatePlugin(const std::string& name, const std::string& parameter) {
  for (const PluginEntry& entry : kPlugins) {
    // Case is ignored: "HTTP_Simple" finds the http_simple row, and the plug-in is given
    // "http_simple".
    if (strcasecmp(name.c_str(), entry.name) == 0) {
      return entry.create ? entry.create(entry.name, parameter) : nullptr;
    }
  }
  return nullptr;
}
