// updater-held-server CLIENT_DIR: prepares a client folder for a look at the updater in the
// middle of a download (used by scripts/updater-screenshot.sh). It writes a sealed
// "update.json" naming three files, serves them on 127.0.0.1 at a free port, and holds the
// first one back at half, so the window stays at file 1 of 3, 50 %. Prints "base URL" and
// "half BYTES" (what the staging file reaches), then serves until SIGTERM or SIGINT.

#include <signal.h>

#include <cstdio>
#include <string>

#include "common/md5.h"
#include "updater_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: updater-held-server CLIENT_DIR\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Blocked before the server's threads start, so that only sigwait below sees them.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  quorvex::test::TestFileServer server;
  const std::string first(8 * 1024 * 1024, 'q'), second = "second file", third = "third file";
  server.Put("1-engine.bin", first);
  server.Put("2-data.bin", second);
  server.Put("3-font.bin", third);
  quorvex::test::ClientFolder::WriteDescriptionInto(folder, server.Base() + "/held/",
                                                    {{"1-engine.bin", quorvex::Md5Hex(first)},
                                                     {"2-data.bin", quorvex::Md5Hex(second)},
                                                     {"3-font.bin", quorvex::Md5Hex(third)}});
  std::printf("base %s\nhalf %zu\n", server.Base().c_str(), first.size() / 2);
  std::fflush(stdout);
  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;
}
