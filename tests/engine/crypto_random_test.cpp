// The engine's random bytes: uniform draws stay in range and reach every value, bytes are
// never handed out twice (within a thread or across threads), and long fills cross the
// pool's refills.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "crypto/random_bytes.h"

namespace {

using crypto_support::RandomFill;
using crypto_support::RandomUniform;

TEST(EngineRandom, UniformStaysInRangeAndReachesEveryValue) {
  for (uint32_t n : {1u, 2u, 3u, 7u, 255u, 1021u}) {
    std::set<uint32_t> seen;
    for (int i = 0; i < 40000; ++i) {
      const uint32_t value = RandomUniform(n);
      ASSERT_LT(value, n) << "n = " << n;
      seen.insert(value);
    }
    EXPECT_EQ(seen.size(), n) << "n = " << n;
  }
  EXPECT_EQ(RandomUniform(0), 0u);
}

// 16-byte draws that repeated would mean a reused pool or seed.
TEST(EngineRandom, NoDrawRepeatsWithinOrAcrossThreads) {
  auto draws = [](int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
      std::string bytes(16, '\0');
      RandomFill(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
      out.push_back(bytes);
    }
    return out;
  };
  std::vector<std::string> here, there;
  std::thread other([&] { there = draws(2000); });  // 32000 bytes: many refills
  here = draws(2000);
  other.join();
  std::set<std::string> all(here.begin(), here.end());
  all.insert(there.begin(), there.end());
  EXPECT_EQ(all.size(), here.size() + there.size());
}

TEST(EngineRandom, ALongFillIsNotConstant) {
  std::vector<uint8_t> bytes(5000, 0);  // longer than the pool
  RandomFill(bytes.data(), bytes.size());
  std::set<uint8_t> values(bytes.begin(), bytes.end());
  EXPECT_GT(values.size(), 200u);
  // The tail, filled after a refill, is not a copy of the head.
  EXPECT_NE(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1000),
            std::vector<uint8_t>(bytes.begin() + 1024, bytes.begin() + 2024));
}

}  // namespace
