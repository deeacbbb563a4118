// The engine and the system-proxy component bound from the program's folder (this test's
// own folder holds liblinks.so and libsysproxy*.so, as an installation does).

#include "control/engine_binding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/files.h"
#include "support/loopback.h"

namespace quorvex {
namespace {

TEST(EngineBinding, BindingTwiceKeepsOneWorkingEngine) {
  const std::string dir = ExecutableDir();
  ASSERT_TRUE(BindEngine(dir));
  ASSERT_TRUE(EngineBound());
  // A second sign-in binds again: the same libraries, still one engine behind the table.
  ASSERT_TRUE(BindEngine(dir));
  bound::InitializeSS(dir);
  ASSERT_NE(bound::StartLocalSocksService(0), 0);
  const int port = bound::GetLocalSocksServicePort();
  ASSERT_GT(port, 0);
  const int fd = ConnectLoopback(static_cast<uint16_t>(port));
  EXPECT_GE(fd, 0) << "the engine's SOCKS service accepts on " << port;
  if (fd >= 0) ::close(fd);
  bound::StopLocalSocksService();
  // Without a started proxy the desktop is never switched.
  EXPECT_EQ(bound::ChangeSystemProxy(0), 0);
  bound::stop_proxy();  // nothing runs: no effect, no crash
}

}  // namespace
}  // namespace quorvex
