// quorvex-update as the client starts it: a copy of the program in a client folder with a
// stand-in client, "update.json" sealed by the test, files from the demo service's download
// area over HTTPS (with the test CA) or from a loopback server that holds a download half-way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "common/md5.h"
#include "common/payload.h"
#include "updater_fixture.h"

extern char** environ;

namespace quorvex::test {
namespace {
namespace fs = std::filesystem;

constexpr auto kRunLimit = std::chrono::seconds(60);

// Every name below `folder`; a folder that is missing (or goes away meanwhile) has none.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
    names.insert(fs::relative(entry->path(), folder).generic_string());
  return names;
}

// The updater program copied into a client folder and run there, as the client runs it.
class UpdaterProcess {
 public:
  UpdaterProcess(const ClientFolder& client, const std::string& data_home) : client_(client), data_home_(data_home) {
    fs::copy_file(UPDATER_BINARY, client.Path() + "quorvex-update", fs::copy_options::overwrite_existing);
  }
  ~UpdaterProcess() { Kill(); }

  // Diagnostics (QUORVEX_DEBUG=1) go to "updater.log" beside the client folder's files.
  bool Start() {
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "XDG_DATA_HOME=" + data_home_,
                                            "QUORVEX_DEBUG=1"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("XDG_DATA_HOME=") &&
          !text.starts_with("QUORVEX_DEBUG="))
        environment.emplace_back(text);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string program = client_.Path() + "quorvex-update";
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = data_home_ + "updater.log";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int result = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) pid_ = -1;
    return result == 0;
  }
  // The exit code, or -1 when it did not end in time or was killed.
  int Wait() {
    int status = 0;
    pid_t done = 0;
    WaitUntil([&] { return (done = ::waitpid(pid_, &status, WNOHANG)) != 0; }, kRunLimit);
    if (done != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Run() { return Start() ? Wait() : -1; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  const ClientFolder& client_;
  std::string data_home_;
  pid_t pid_ = -1;
};

class UpdaterEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(area_.Path());
    ASSERT_TRUE(service_.Start("", {"--update-dir", area_.Path()}));
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "updater log:\n" << ReadFile(data_home_.Path() + "updater.log");
  }
  void Publish(const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(area_.Path() + name).parent_path());
    WriteFile(area_.Path() + name, bytes);
  }
  std::string DownloadBase() const { return service_.Url("/download/"); }
  std::string Staging() const { return data_home_.Path() + "Quorvex/update/"; }
  int RunUpdater() { return UpdaterProcess(client_, data_home_.Path()).Run(); }

  ScopedEnv key_{"QUORVEX_PAYLOAD_KEY", kTestPayloadKey};
  ScopedEnv ca_{"QUORVEX_CA_BUNDLE", Certificates().ca};
  TempFolder area_{"area"};
  TempFolder data_home_{"xdg"};
  DemoService service_;
  ClientFolder client_;
};

// Every entry below `folder` with its bytes ("<folder>" for a folder), but for what the updater
// and the stand-in client leave there themselves.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const std::string& name : Entries(folder)) {
    if (name == "client-started" || name == "quorvex-update") continue;
    const std::string path = folder + name;
    entries[name] = fs::is_directory(path) ? "<folder>" : ReadFile(path) + " mode " + std::to_string(FileMode(path));
  }
  return entries;
}

// A release of three files, of which the second (in the order they are fetched) fails in a
// different way in each row: then none is installed, the client's folder keeps every byte of
// the old release, and the client is started all the same.
TEST_F(UpdaterEndToEnd, ThreeFilesAreInstalledAllOrNone) {
  TestFileServer server;
  const std::string tool = "#!/bin/sh\necho new release\n", engine = "new engine library", font = "new font";
  server.Put("bin/tool", tool);
  server.Put("font.dat", font);
  const struct {
    const char* what;
    bool served;           // the second file is on the server (else 404)
    bool right_md5;        // its MD5 in the description is that of the served bytes
    bool folder_in_place;  // a folder stands where it goes
    bool installed;
  } cases[] = {
      {"all good", true, true, false, true},
      {"second is 404", false, true, false, false},
      {"second has a wrong MD5", true, false, false, false},
      {"a folder where the second goes", true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClientFolder client;
    TempFolder data_home("xdg");
    if (c.served)
      server.Put("engine/liblinks.so", engine);
    else
      server.Remove("engine/liblinks.so");
    fs::create_directory(client.Path() + "bin");
    WriteFile(client.Path() + "bin/tool", "#!/bin/sh\necho old release\n", 0755);
    WriteFile(client.Path() + "font.dat", "old font", 0600);
    if (c.folder_in_place) {
      fs::create_directories(client.Path() + "engine/liblinks.so");
      WriteFile(client.Path() + "engine/liblinks.so/kept", "a file in that folder");
    }
    client.WriteDescription(server.Base() + "/files/",
                            {{"bin/tool", Md5Hex(tool)},
                             {"engine/liblinks.so", Md5Hex(c.right_md5 ? engine : "other bytes")},
                             {"font.dat", Md5Hex(font)}});
    const std::map<std::string, std::string> before = Snapshot(client.Path());

    EXPECT_EQ(UpdaterProcess(client, data_home.Path()).Run(), 0);
    if (c.installed) {
      EXPECT_EQ(ReadFile(client.Path() + "bin/tool"), tool);
      EXPECT_EQ(FileMode(client.Path() + "bin/tool"), 0755u);
      EXPECT_EQ(ReadFile(client.Path() + "engine/liblinks.so"), engine);
      EXPECT_EQ(ReadFile(client.Path() + "font.dat"), font);
      EXPECT_EQ(FileMode(client.Path() + "font.dat"), 0600u);
    } else {
      EXPECT_EQ(Snapshot(client.Path()), before);
    }
    ASSERT_TRUE(client.WaitForClientStart());
    EXPECT_EQ(client.ClientStarts(), "0\n");
  }
}

// A server whose certificate the trusted authorities did not sign delivers nothing.
TEST_F(UpdaterEndToEnd, UntrustedServerInstallsNothing) {
  Publish("tool", "bytes from an untrusted server");
  WriteFile(client_.Path() + "tool", "old tool", 0755);
  client_.WriteDescription(DownloadBase(), {{"tool", Md5Hex("bytes from an untrusted server")}});
  ScopedEnv other_ca("QUORVEX_CA_BUNDLE", Certificates().other_ca);
  EXPECT_EQ(RunUpdater(), 0);
  EXPECT_EQ(ReadFile(client_.Path() + "tool"), "old tool");
  EXPECT_TRUE(client_.WaitForClientStart());
}

// Nothing to fetch, or a description that cannot be used: the program downloads nothing,
// starts the client and ends with 0.
TEST_F(UpdaterEndToEnd, NothingToFetchStillStartsTheClient) {
  const struct {
    const char* what;
    std::string description;  // "" = no "update.json"
  } cases[] = {
      {"only downURL", EncryptPayload(R"({"downURL": ")" + DownloadBase() + R"("})")},
      {"missing", ""},
      {"undecipherable", "%%% not sealed %%%"},
      {"a JSON array", EncryptPayload(R"([")" + DownloadBase() + R"("])")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClientFolder client;
    TempFolder data_home("xdg");
    if (!c.description.empty()) WriteFile(client.Path() + "update.json", c.description);
    EXPECT_EQ(UpdaterProcess(client, data_home.Path()).Run(), 0);
    EXPECT_TRUE(Entries(data_home.Path() + "Quorvex/update/").empty());
    ASSERT_TRUE(client.WaitForClientStart());
    EXPECT_EQ(client.ClientStarts(), "0\n");
  }
}

// Either separator makes folders, in the staging area and in the client's folder.
TEST_F(UpdaterEndToEnd, FolderPartsCreateTheirFolders) {
  Publish("lib/x/data.bin", "x data");
  Publish("lib/y/data.bin", "y data");
  client_.WriteDescription(DownloadBase(),
                           {{"lib/x/data.bin", Md5Hex("x data")}, {"lib\\y\\data.bin", Md5Hex("y data")}});
  EXPECT_EQ(RunUpdater(), 0);
  EXPECT_EQ(ReadFile(client_.Path() + "lib/x/data.bin"), "x data");
  EXPECT_EQ(ReadFile(client_.Path() + "lib/y/data.bin"), "y data");
  EXPECT_TRUE(fs::is_directory(Staging() + "lib/x"));
  EXPECT_TRUE(fs::is_directory(Staging() + "lib/y"));
  EXPECT_TRUE(client_.WaitForClientStart());
}

// A name that leads out of the client's folder fails the update: nothing is written outside
// it, and nothing inside either, since the release would be incomplete.
TEST_F(UpdaterEndToEnd, NamesOutsideTheFolderAreRefused) {
  TempFolder outside("outside");
  ASSERT_EQ(::symlink(outside.Path().c_str(), (client_.Path() + "out").c_str()), 0);
  Publish("fine.bin", "fine");
  Publish("out/evil.bin", "evil");
  Publish("escape", "evil");
  const std::string absolute = outside.Path() + "abs.bin";
  for (const std::string& name :
       {std::string("../escape"), std::string("..\\escape"), absolute, std::string("out/evil.bin")}) {
    SCOPED_TRACE(name);
    client_.WriteDescription(DownloadBase(), {{name, Md5Hex("evil")}, {"fine.bin", Md5Hex("fine")}});
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_FALSE(fs::exists(client_.Path() + "fine.bin"));
    EXPECT_TRUE(Entries(outside.Path()).empty());
    EXPECT_FALSE(fs::exists(client_.Path() + "../escape"));
    EXPECT_FALSE(fs::exists(data_home_.Path() + "Quorvex/escape"));
    EXPECT_TRUE(client_.WaitForClientStart());
  }
}

// Killed in the middle of a large download: the old program is whole and executable; the
// next run installs the new one.
TEST_F(UpdaterEndToEnd, KilledMidDownloadLeavesTheOldProgram) {
  TestFileServer held;
  const std::string release(8 * 1024 * 1024, 'n');
  held.Put("program", release);
  const std::string old_program = "#!/bin/sh\necho old release\n";
  WriteFile(client_.Path() + "program", old_program, 0755);
  client_.WriteDescription(held.Base() + "/held/", {{"program", Md5Hex(release)}});

  UpdaterProcess updater(client_, data_home_.Path());
  ASSERT_TRUE(updater.Start());
  // The server sends half and holds the rest back; stdio may still buffer a little of it.
  const std::string staged = Staging() + "program";
  ASSERT_TRUE(WaitUntil([&] {
    std::error_code error;
    const auto size = fs::file_size(staged, error);
    return !error && size >= release.size() / 2 - 64 * 1024;
  }));
  updater.Kill();
  EXPECT_EQ(ReadFile(client_.Path() + "program"), old_program);
  EXPECT_EQ(FileMode(client_.Path() + "program"), 0755u);
  EXPECT_EQ(client_.ClientStarts(), "");

  held.Release();
  EXPECT_EQ(RunUpdater(), 0);
  EXPECT_EQ(ReadFile(client_.Path() + "program"), release);
  EXPECT_EQ(FileMode(client_.Path() + "program"), 0755u);
  EXPECT_TRUE(client_.WaitForClientStart());
}

}  // namespace
}  // namespace quorvex::test
