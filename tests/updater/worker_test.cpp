// The update worker without a window: what it downloads, installs, reports and starts, for
// good and bad descriptions, against a loopback HTTP server.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "common/md5.h"
#include "common/payload.h"
#include "update_worker.h"
#include "updater_fixture.h"

namespace quorvex::update {
namespace {

using test::ReadFile;

// Keeps what the worker reports so that tests can check it afterwards. The progress list needs its
// mutex because the stop test polls it while RunUpdate is still reporting from another thread.
class RecordingSink : public UpdateSink {
 public:
  void OnFileCount(int count) override { count_ = count; }
  void OnProgress(int percent, int index) override {
    // Pairs are stored as (index, percent), the reverse of the parameter order; PercentsOf unpacks
    // them in that stored order.
    std::lock_guard lock(mutex_);
    progress_.emplace_back(index, percent);
  }
  void OnFinished(const UpdateResult&) override { finished_++; }

  std::vector<std::pair<int, int>> Progress() {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  // Filters the copy that Progress returns, so the lock is not held here. Arrival order is kept,
  // which the checks on sorting and on the last value depend on.
  std::vector<int> PercentsOf(int index) {
    std::vector<int> percents;
    for (const auto& [i, p] : Progress())
      if (i == index) percents.push_back(p);
    return percents;
  }
  // -1 means that no count was reported, which differs from a reported count of 0.
  int count_ = -1;
  // A counter rather than a flag, so a second report would fail the checks for exactly 1.
  std::atomic<int> finished_{0};

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, int>> progress_;
};

// A folder that does not exist counts as empty. The error_code overloads report file system errors
// without throwing.
bool FolderEmpty(const std::string& folder) {
  std::error_code error;
  return !std::filesystem::exists(folder, error) || std::filesystem::is_empty(folder, error);
}

class UpdateWorker : public ::testing::Test {
 protected:
  // A default stop_token has no stop state, so this run cannot be cancelled.
  UpdateResult Run() { return RunUpdate({client_.Path(), client_.Staging()}, sink_, std::stop_token()); }

  // Members are constructed in declaration order and destroyed in reverse, so the key outlives the
  // server and the client folder.
  test::ScopedEnv key_{"QUORVEX_PAYLOAD_KEY", test::kTestPayloadKey};
  test::TestFileServer server_;
  test::ClientFolder client_;
  RecordingSink sink_;
};

TEST_F(UpdateWorker, ProgressOnlyForFilesOfAnnouncedSize) {
  const std::string one(256 * 1024, 'a'), two(512 * 1024, 'b'), three(64 * 1024, 'c');
  server_.Put("one.bin", one);
  server_.Put("two.bin", two);
  server_.Put("three.bin", three);
  // In ascending order the chunked one is file 1, then files 2 and 3 with their size.
  client_.WriteDescription(
      server_.Base() + "/",
      {{"files/one.bin", Md5Hex(one)}, {"chunked/two.bin", Md5Hex(two)}, {"files/three.bin", Md5Hex(three)}});
  const UpdateResult result = Run();
  EXPECT_EQ(sink_.count_, 3);
  EXPECT_EQ(result.files, 3);
  EXPECT_EQ(result.installed, 3);
  EXPECT_EQ(ReadFile(client_.Path() + "chunked/two.bin"), two);
  EXPECT_TRUE(sink_.PercentsOf(1).empty()) << "no size announced, no progress";
  // Index 2 is files/one.bin and index 3 is files/three.bin, because "o" sorts before "t".
  for (const int index : {2, 3}) {
    const std::vector<int> percents = sink_.PercentsOf(index);
    // Must be an ASSERT: back() on an empty vector below is undefined behaviour.
    ASSERT_FALSE(percents.empty()) << "file " << index;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << "file " << index;
    EXPECT_EQ(percents.back(), 100) << "file " << index;
  }
  EXPECT_EQ(sink_.finished_, 1);
  EXPECT_TRUE(result.client_started);
  // The start record is read only after this wait, since the started client writes it in its own
  // time.
  ASSERT_TRUE(client_.WaitForClientStart());
  EXPECT_EQ(client_.ClientStarts(), "0\n") << "started once, without arguments";
}

// Descriptions that must not lead to any download: the client is still started.
TEST_F(UpdateWorker, BadDescriptionsDownloadNothingAndStartTheClient) {
  server_.Put("x.bin", "x");
  const std::string base = server_.Base() + "/files/";
  // One valid member without braces, to be spliced into the cases. Its file is on the server, so
  // only the fault of the case can prevent the download.
  const std::string good = R"("x.bin": ")" + Md5Hex("x") + "\"";
  const struct {
    const char* what;
    std::string file;  // "" = no update.json at all
  } cases[] = {
      {"missing", ""},
      {"undecipherable", "this is not base64 at all!"},
      {"sealed with another key",
       EncryptPayloadWithKey(R"({"downURL": ")" + base + "\", " + good + "}", "another-key")},
      {"not JSON", EncryptPayload("downURL=" + base)},
      {"a JSON array", EncryptPayload(R"([")" + base + R"(", "x.bin"])")},
      {"no downURL", EncryptPayload("{" + good + "}")},
      {"downURL not a string", EncryptPayload(R"({"downURL": 7, )" + good + "}")},
      {"downURL ftp", EncryptPayload(R"({"downURL": "ftp://127.0.0.1/", )" + good + "}")},
      {"downURL file", EncryptPayload(R"({"downURL": "file:///etc/", "passwd": "x"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder and a sink of its own for each case, so nothing left by one case can satisfy or
    // break the next. Run() is not used because it is tied to the fixture's folder.
    test::ClientFolder client;
    if (!c.file.empty()) test::WriteFile(client.Path() + "update.json", c.file);
    RecordingSink sink;
    const UpdateResult result = RunUpdate({client.Path(), client.Staging()}, sink, std::stop_token());
    EXPECT_EQ(result.installed, 0);
    EXPECT_TRUE(FolderEmpty(client.Staging()));
    EXPECT_FALSE(std::filesystem::exists(client.Path() + "x.bin"));
    EXPECT_TRUE(sink.Progress().empty());
    EXPECT_EQ(sink.finished_, 1);
    EXPECT_TRUE(result.client_started);
    EXPECT_TRUE(client.WaitForClientStart());
  }
}

// A member whose hash is not a string fails the update: not even the good file is installed.
TEST_F(UpdateWorker, MembersThatAreNotStringsFailTheUpdate) {
  // The files behind the number and the object exist on the server, so a failed request for them
  // cannot be what stops the update.
  server_.Put("good.bin", "good");
  server_.Put("number.bin", "n");
  server_.Put("object.bin", "o");
  test::WriteFile(client_.Path() + "update.json",
                  EncryptPayload(R"({"downURL": ")" + server_.Base() + R"(/files/", "good.bin": ")" + Md5Hex("good") +
                                 R"(", "number.bin": 5, "object.bin": {"md5": "x"}, "null.bin": null})"));
  const UpdateResult result = Run();
  // The three bad members are counted along with the good one; downURL is not.
  EXPECT_EQ(result.files, 4);
  EXPECT_EQ(result.installed, 0);
  for (const char* name : {"good.bin", "number.bin", "object.bin", "null.bin"})
    EXPECT_FALSE(std::filesystem::exists(client_.Path() + name)) << name;
  EXPECT_TRUE(result.client_started);
  EXPECT_TRUE(client_.WaitForClientStart());
}

// Stopping the worker (the window is destroyed) aborts the download under way: nothing is
// installed and the client is not started.
TEST_F(UpdateWorker, StopAbortsTheDownloadWithoutStartingTheClient) {
  const std::string big(4 * 1024 * 1024, 'z');
  server_.Put("big.bin", big);
  // An earlier version is in place, so the test can tell an untouched file from a replaced one.
  test::WriteFile(client_.Path() + "big.bin", "old");
  client_.WriteDescription(server_.Base() + "/held/", {{"big.bin", Md5Hex(big)}});
  std::stop_source stop;
  UpdateResult result;
  // RunUpdate blocks, so it gets its own thread while the test watches the progress. The result is
  // read only after join(), which makes that access free of a race.
  std::thread worker([&] { result = RunUpdate({client_.Path(), client_.Staging()}, sink_, stop.get_token()); });
  // The server holds the second half back: the transfer is at 50 % until released.
  EXPECT_TRUE(test::WaitUntil([&] {
    const std::vector<int> percents = sink_.PercentsOf(1);
    return !percents.empty() && percents.back() >= 50;
  }));
  stop.request_stop();
  // The wait above is an EXPECT because returning early would destroy a joinable std::thread,
  // which calls std::terminate.
  worker.join();
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.client_started);
  // A stopped run must not call OnFinished; it shows only in the returned result.
  EXPECT_EQ(sink_.finished_, 0);
  EXPECT_EQ(ReadFile(client_.Path() + "big.bin"), "old");
  EXPECT_EQ(client_.ClientStarts(), "");
}

}  // namespace
}  // namespace quorvex::update
