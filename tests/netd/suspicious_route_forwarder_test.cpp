// Destinations recorded by the engine's suspicious-address registry reach quorvex-netd as
// bypass requests, once each; a refused one is sent again next time. The helper here is a
// stand-in on a UNIX socket that records the lines and answers as told.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netd/user/suspicious_route_forwarder.h"

namespace {

// Runs a small helper on its own thread and checks which bypass lines the forwarder sends it over
// several passes. The constructor has the socket listening before it returns, so a client can
// connect at once. The thread takes one client, records each line and answers it, while the test
// reads the lines and changes the refusal through the same lock. The destructor stops and joins
// the thread before it closes the listening socket and removes the files.
class StandInHelper {
 public:
  explicit StandInHelper(std::string refused) : refused_(std::move(refused)) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/quorvex-netd-test-XXXXXX";
    folder_ = mkdtemp(folder);
    path_ = folder_ + "/netd.sock";
    listen_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listen_, 1);
    // Started in the body, when all members are already constructed, including the lock and list
    // declared after the thread.
    thread_ = std::thread([this] { Serve(); });
  }
  ~StandInHelper() {
    stop_ = true;
    thread_.join();
    close(listen_);
    // The socket file has to go first, as rmdir removes only an empty folder.
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string& Path() const { return path_; }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(lock_);
    return lines_;
  }
  void StopRefusing() {
    std::lock_guard<std::mutex> lock(lock_);
    refused_.clear();
  }

 private:
  void Serve() {
    int client = -1;
    std::string pending;
    while (!stop_) {
      pollfd wait{client < 0 ? listen_ : client, POLLIN, 0};
      // Wakes at least every 50 ms to look at stop_, so the destructor's join does not hang on a
      // quiet socket.
      if (poll(&wait, 1, 50) <= 0) continue;
      if (client < 0) {
        client = accept(listen_, nullptr, nullptr);
        continue;
      }
      char buffer[512];
      const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
      // Handles each complete line in the buffer and leaves an unfinished one for the next recv.
      for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        const std::string line = pending.substr(0, end);
        std::lock_guard<std::mutex> lock(lock_);
        // Recorded before the answer goes out, so a caller that has its answer will find the line
        // in Lines().
        lines_.push_back(line);
        // The empty check is needed because find("") matches every line, and StopRefusing works by
        // clearing the text.
        const bool refuse = !refused_.empty() && line.find(refused_) != std::string::npos;
        const std::string answer = refuse ? "error nftables refused the rules: set full\n" : "ok\n";
        send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
    }
    if (client >= 0) close(client);
  }
  std::string folder_, path_, refused_;
  int listen_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// Adds a row as the engine's registry does: keyed by address text and mask text.
void Record(CRouteMgr& routes, const char* address) {
  auto* row = new CRouteRow{};
  in_addr parsed{};
  inet_pton(AF_INET, address, &parsed);
  row->destination = parsed.s_addr;
  row->mask = 0xFFFFFFFFu;
  std::lock_guard<std::mutex> lock(routes.routeTableLock);
  routes.routeTable[std::string(address) + "255.255.255.255"] = row;
}

void Release(CRouteMgr& routes) {
  // The table holds plain pointers from Record, so clear() alone would leak the rows.
  for (auto& [key, row] : routes.routeTable) delete row;
  routes.routeTable.clear();
}

TEST(SuspiciousRouteForwarder, SendsEachRecordedDestinationOnceAndARefusedOneAgain) {
  StandInHelper helper("198.51.100.7");
  netd::NetdClient client;
  std::string error;
  ASSERT_TRUE(client.Connect(helper.Path(), &error)) << error;
  CRouteMgr routes{};
  Record(routes, "203.0.113.5");
  Record(routes, "198.51.100.7");

  netd::SuspiciousRouteForwarder forwarder;
  EXPECT_EQ(forwarder.Forward(routes, client), 1);
  EXPECT_EQ(forwarder.Forward(routes, client), 0);  // the refused one is sent again
  helper.StopRefusing();
  Record(routes, "192.0.2.9");
  EXPECT_EQ(forwarder.Forward(routes, client), 2);
  EXPECT_EQ(forwarder.Forward(routes, client), 0);  // nothing new, nothing sent
  EXPECT_EQ(helper.Lines(), (std::vector<std::string>{"bypass addr=198.51.100.7", "bypass addr=203.0.113.5",
                                                      "bypass addr=198.51.100.7", "bypass addr=192.0.2.9",
                                                      "bypass addr=198.51.100.7"}));
  Release(routes);
}

}  // namespace
