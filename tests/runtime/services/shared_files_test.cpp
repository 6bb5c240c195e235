// Shared data files between processes: several nodes appending, updating
// and replacing one file at once lose nothing and never see a part; a lock
// held past the wait answers busy; DOS paths reach the file; a missing file
// reads as not found and updates from empty.
#include "runtime/services/shared_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "platform/environment.h"
#include "platform/posix_clock.h"
#include "platform/scratch_dir.h"

namespace moki {
namespace {

using platform_tests::ScratchDir;

constexpr int kNodes = 4;
constexpr int kTimes = 50;

// What one node does to the file, once per turn; answers the DOS error.
using Turn = std::function<int(SharedFiles& shared, const std::string& path, int node, int turn)>;

// kNodes processes take kTimes turns each at once, on the real clock.
void RunNodes(const std::string& path, const Turn& turn) {
  std::vector<pid_t> children;
  for (int node = 1; node <= kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      MapEnvironment env;
      FileSystem files(env);
      PosixClock clock;
      SharedFiles shared(files, clock);
      shared.waitMs = 20000;
      int failed = 0;
      for (int i = 0; i < kTimes; ++i)
        if (turn(shared, path, node, i) != dos::kOk) ++failed;
      _exit(failed == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a node's turn failed";
  }
}

std::vector<std::string> Lines(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Every node's every turn is there once, whatever the others did meanwhile.
void ExpectEveryTurnOnce(const std::vector<std::string>& lines) {
  std::vector<std::string> expected;
  for (int node = 1; node <= kNodes; ++node)
    for (int i = 0; i < kTimes; ++i)
      expected.push_back(std::to_string(node) + "|" + std::to_string(i));
  std::vector<std::string> got = lines;
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

std::string Entry(int node, int turn) {
  return std::to_string(node) + "|" + std::to_string(turn) + "\r\n";
}

TEST(SharedFiles, NodesAtOnceLoseNothing) {
  struct Case {
    const char* name;
    Turn turn;
  };
  const Case cases[] = {
      {"append", [](SharedFiles& s, const std::string& p, int node,
                    int i) { return s.Append(p, Entry(node, i)); }},
      {"update",
       [](SharedFiles& s, const std::string& p, int node, int i) {
         return s.Update(p, [&](const std::string& content, bool, std::string* next) {
           *next = content + Entry(node, i);
           return true;
         });
       }},
      // Appends and updates of one file together: an append never lands in
      // a file an update is about to rename away.
      {"append and update",
       [](SharedFiles& s, const std::string& p, int node, int i) {
         if (node % 2 == 0) return s.Append(p, Entry(node, i));
         return s.Update(p, [&](const std::string& content, bool, std::string* next) {
           *next = content + Entry(node, i);
           return true;
         });
       }},
      // A reader between whole replaces sees one writer's whole content.
      {"replace and read",
       [](SharedFiles& s, const std::string& p, int node, int i) {
         if (int err = s.Replace(p, std::string(1000, static_cast<char>('a' + node)))) return err;
         std::string content;
         if (int err = s.Read(p, &content)) return err;
         const bool whole =
             content.size() == 1000 &&
             std::all_of(content.begin(), content.end(), [&](char c) { return c == content[0]; });
         (void)i;
         return whole ? dos::kOk : dos::kGeneralFailure;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir / "WALL.DAT";
    RunNodes(path, c.turn);
    if (std::string(c.name) != "replace and read")
      ExpectEveryTurnOnce(Lines(dir.ReadFile("WALL.DAT")));
  }
}

struct SharedFilesOnOneNode : ::testing::Test {
  ScratchDir dir;
  MapEnvironment env;
  FileSystem files{env};
  testing::FakeClock clock;
  SharedFiles shared{files, clock};
};

// Another process's lock is another open file description's: one held
// here stands for it.
TEST_F(SharedFilesOnOneNode, ALockHeldPastTheWaitAnswersBusy) {
  OpenResult held = files.Open(SharedFiles::LockPath(dir / "WALL.DAT"), Access::kReadWrite,
                               Sharing::kDenyAll, Disposition::kOpenOrCreate);
  ASSERT_EQ(held.error, dos::kOk);
  std::string content;
  struct Case {
    const char* name;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"append", [&] { return shared.Append(dir / "WALL.DAT", "x\r\n"); }},
      {"read", [&] { return shared.Read(dir / "WALL.DAT", &content); }},
      {"replace", [&] { return shared.Replace(dir / "WALL.DAT", "x"); }},
      {"update",
       [&] {
         return shared.Update(dir / "WALL.DAT", [](const std::string&, bool, std::string*) {
           ADD_FAILURE() << "ran without the lock";
           return false;
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.sleptMs = 0;
    EXPECT_EQ(c.call(), dos::kSharingViolation);
    EXPECT_GE(clock.sleptMs, SharedFiles::kDefaultWaitMs);
    EXPECT_LT(clock.sleptMs, SharedFiles::kDefaultWaitMs + 100);
  }
  EXPECT_FALSE(files.EntryExists(dir / "WALL.DAT"));
  held.file.Close();
  EXPECT_EQ(shared.Append(dir / "WALL.DAT", "x\r\n"), dos::kOk);
}

TEST_F(SharedFilesOnOneNode, AMissingFileReadsAsNotFoundAndUpdatesFromEmpty) {
  std::string content = "stale";
  EXPECT_EQ(shared.Read(dir / "WALL.DAT", &content), dos::kFileNotFound);
  EXPECT_EQ(content, "");
  bool sawExisting = true;
  EXPECT_EQ(shared.Update(dir / "WALL.DAT",
                          [&](const std::string& now, bool existed, std::string* next) {
                            sawExisting = existed || !now.empty();
                            *next = "first\r\n";
                            return true;
                          }),
            dos::kOk);
  EXPECT_FALSE(sawExisting);
  EXPECT_EQ(dir.ReadFile("WALL.DAT"), "first\r\n");
  // A change that declines leaves the file as it was.
  EXPECT_EQ(shared.Update(dir / "WALL.DAT",
                          [](const std::string&, bool, std::string* next) {
                            *next = "lost";
                            return false;
                          }),
            dos::kOk);
  EXPECT_EQ(dir.ReadFile("WALL.DAT"), "first\r\n");
}

TEST_F(SharedFilesOnOneNode, ADosPathReachesTheFileThroughItsDrive) {
  dir.MakeDirectory("ra");
  dir.WriteFile("ra/oneliner.dat", "old\r\n");
  env.values["MOKI_DRIVE_C"] = dir.path();
  EXPECT_EQ(shared.Append("C:\\RA\\ONELINER.DAT", "new\r\n"), dos::kOk);
  EXPECT_EQ(dir.ReadFile("ra/oneliner.dat"), "old\r\nnew\r\n");
  EXPECT_EQ(shared.Replace("C:\\RA\\ONELINER.DAT", "whole\r\n"), dos::kOk);
  std::string content;
  EXPECT_EQ(shared.Read("c:/ra/Oneliner.Dat", &content), dos::kOk);
  EXPECT_EQ(content, "whole\r\n");
  EXPECT_EQ(shared.Append("D:\\WALL.DAT", "x"), dos::kPathNotFound);  // no such drive
}

TEST_F(SharedFilesOnOneNode, AReplaceKeepsTheFilesPermissions) {
  dir.WriteFile("WALL.DAT", "old");
  std::filesystem::permissions(dir / "WALL.DAT", std::filesystem::perms(0640));
  EXPECT_EQ(shared.Replace(dir / "WALL.DAT", "new"), dos::kOk);
  EXPECT_EQ(dir.ReadFile("WALL.DAT"), "new");
  EXPECT_EQ(std::filesystem::status(dir / "WALL.DAT").permissions(), std::filesystem::perms(0640));
}

TEST_F(SharedFilesOnOneNode, AFailedWriteOfAReplaceLeavesTheOldContent) {
  dir.WriteFile("WALL.DAT", "kept\r\n");
  files.SetFaultHook([](std::string_view op, std::string_view) { return op == "write" ? 28 : 0; });
  EXPECT_EQ(shared.Replace(dir / "WALL.DAT", "new\r\n"), dos::kDiskWrite);
  files.SetFaultHook(nullptr);
  EXPECT_EQ(dir.ReadFile("WALL.DAT"), "kept\r\n");
  // No temporary file is left beside it (the lock file stays).
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

}  // namespace
}  // namespace moki
