// links/wire_names.h is the one list of method and plug-in names: every listed name builds
// its cipher or plug-in, in any case, and names next to the listed ones build nothing.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "crypto/cryptor.h"
#include "links/wire_names.h"
#include "plugins/obfs.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::vector<std::string> Listed() {
  std::vector<std::string> names;
  for (const char* name : links::kCipherMethods) names.push_back(name);
  for (const char* name : links::kProtocolPlugins) names.push_back(name);
  for (const char* name : links::kObfsPlugins) names.push_back(name);
  return names;
}

bool IsListed(const std::string& name) {
  for (const std::string& listed : Listed())
    if (listed == name) return true;
  return false;
}

bool BuildsAnything(const std::string& name) {
  return CreateCryptor(name, "secret") != nullptr || CreatePlugin(name, "") != nullptr;
}

TEST(WireNames, EveryListedMethodBuildsItsCipher) {
  for (const char* method : links::kCipherMethods) {
    for (const std::string& spelling : {std::string(method), Upper(method)}) {
      auto cipher = CreateCryptor(spelling, "secret");
      ASSERT_NE(cipher, nullptr) << spelling;
      EXPECT_EQ(cipher->Method(), method);
      EXPECT_EQ(CreatePlugin(spelling, ""), nullptr) << spelling << " is a method, not a plug-in";
    }
  }
}

TEST(WireNames, EveryListedPluginBuildsItsPlugin) {
  std::vector<const char*> plugins(std::begin(links::kProtocolPlugins), std::end(links::kProtocolPlugins));
  plugins.insert(plugins.end(), std::begin(links::kObfsPlugins), std::end(links::kObfsPlugins));
  for (const char* name : plugins) {
    for (const std::string& spelling : {std::string(name), Upper(name)}) {
      auto plugin = CreatePlugin(spelling, "");
      ASSERT_NE(plugin, nullptr) << spelling;
      EXPECT_STREQ(plugin->GetName(), name);
      EXPECT_EQ(CreateCryptor(spelling, "secret"), nullptr) << spelling << " is a plug-in, not a method";
    }
  }
}

// Every name one edit away from a listed one (a character dropped, doubled, replaced or
// added), and names of other methods and plug-ins of the family, build nothing.
TEST(WireNames, NamesOutsideTheListBuildNothing) {
  std::vector<std::string> candidates = {"",
                                         " ",
                                         "aes-256-gcm",
                                         "chacha20-ietf-poly1305",
                                         "table",
                                         "auth_sha1",
                                         "auth_sha1_v2",
                                         "auth_aes128",
                                         "auth_chain_b",
                                         "verify_deflate",
                                         "tls1.2_ticket",
                                         "http"};
  for (const std::string& name : Listed()) {
    for (size_t i = 0; i < name.size(); ++i) {
      candidates.push_back(name.substr(0, i) + name.substr(i + 1));
      candidates.push_back(name.substr(0, i + 1) + name.substr(i));
      std::string replaced = name;
      replaced[i] = replaced[i] == '_' ? '-' : '_';
      candidates.push_back(replaced);
    }
    candidates.push_back(name + "x");
    candidates.push_back(" " + name);
  }
  for (const std::string& candidate : candidates) {
    if (IsListed(candidate)) continue;  // e.g. "rc4-md5" from "rc4-md5-6" less its last two
    EXPECT_FALSE(BuildsAnything(candidate)) << '"' << candidate << '"';
  }
}

}  // namespace
