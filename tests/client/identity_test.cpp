// Device identity and the confinement of advert image names.

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/md5.h"
#include "service/advert_cache.h"
#include "service/device_identity.h"
#include "test_support.h"

namespace quorvex {
namespace {

// Checks how the device id and the machine UUID are derived, and how an advert URL is reduced to a
// file name that stays inside the cache folder. The identity tests run against the real machine,
// so they check the form of the text and not fixed values; the others use temporary folders or
// plain strings.
TEST(DeviceIdentityTest, DeviceIdIsMd5OfSource) {
  const std::string id = DeviceId();
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(id, Md5Hex(DeviceIdSource()));
  EXPECT_EQ(DeviceId(), id);  // kept for the run
}

TEST(DeviceIdentityTest, SourceHasHostProcessorsMemoryAndSignature) {
  const std::string source = DeviceIdSource();
  // host "." processors "." memory "." 16 uppercase hex digits; no MAC text (Windows 8 and later).
  const size_t last = source.rfind('.');
  ASSERT_NE(last, std::string::npos);
  const std::string signature = source.substr(last + 1);
  EXPECT_EQ(signature.size(), 16u);
  EXPECT_EQ(signature.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // The fields are found from the right, because a host name may contain dots itself. In
  // "pc.lan.8.16384.0123456789ABCDEF" the last three dots set off processors 8, memory 16384 and
  // the signature, and "pc.lan" is left as the host.
  const size_t memory_dot = source.rfind('.', last - 1);
  const size_t cpu_dot = source.rfind('.', memory_dot - 1);
  ASSERT_NE(cpu_dot, std::string::npos);
  EXPECT_GT(std::stoll(source.substr(memory_dot + 1, last - memory_dot - 1)), 0);
  EXPECT_GT(std::stoi(source.substr(cpu_dot + 1, memory_dot - cpu_dot - 1)), 0);
}

TEST(DeviceIdentityTest, MachineUuidSources) {
  test::TempFolder dir("uuid");
  const std::string product = dir.Path() + "product_uuid";
  const std::string machine = dir.Path() + "machine-id";
  EXPECT_EQ(MachineUuidFrom(product, machine), "");  // neither readable
  // With only the machine-id file present, its text is used without the line end.
  ASSERT_EQ(WriteFileText(machine, "0123456789abcdef0123456789abcdef\n"), 1);
  EXPECT_EQ(MachineUuidFrom(product, machine), "0123456789abcdef0123456789abcdef");
  // Once both files exist, the product UUID wins. Surrounding blanks are trimmed and the letter
  // case is kept.
  ASSERT_EQ(WriteFileText(product, "  4C4C4544-0042-3510-8053-B7C04F4B4E32 \n"), 1);
  EXPECT_EQ(MachineUuidFrom(product, machine), "4C4C4544-0042-3510-8053-B7C04F4B4E32");
}

TEST(AdvertCacheTest, ImageNamesAreConfinedToCacheFolder) {
  struct Case {
    const char* img;
    const char* name;
  } cases[] = {
      {"https://x/ads/banner.png", "banner.png"},
      {"https://x/ads\\win.png", "win.png"},
      {"plain.png", "plain.png"},
      {"https://x/ads/", ""},
      {"https://x/ads/..", ""},
      {"https://x/ads/.", ""},
      {"..", ""},
      {"", ""},
      {"https://x/a\\..", ""},
  };
  // Both slash and backslash end a folder part. The names "." and ".." become empty, since joined
  // to the cache folder they would lead to the folder itself or out of it.
  for (const Case& c : cases) EXPECT_EQ(AdvertImageName(c.img), c.name) << c.img;
}

TEST(AdvertCacheTest, RefusedNamesLeaveNoEntry) {
  test::TempFolder dir("adverts");
  EXPECT_TRUE(CacheAdvertImages(dir.Path(), {{"https://127.0.0.1:1/..", ""}, {"", ""}}).empty());
}

}  // namespace
}  // namespace quorvex
