// Log lines and the who's-online file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "fakes/fake_clock.h"
#include "platform/environment.h"
#include "platform/scratch_dir.h"
#include "runtime/services/system_log.h"

namespace moki::testing {
namespace {

// The log alone, on the real file layer in a scratch directory.
class SystemLogTest : public ::testing::Test {
 protected:
  // The fixed time gives the 14:07:09 in every expected log line.
  void SetUp() override { clock.SetTime(14, 7, 9); }
  std::string Dir() const { return node.path() + "/"; }

  platform_tests::ScratchDir node;
  MapEnvironment env;
  FileSystem files{env};
  FakeClock clock;
  Prompts prompts;
  ConfigRecord config;
  PString systemDirectory, startDirectory;
  uint8_t nodeNumber = 1;
  std::string told;  // what the sysop was told
  // The log comes last because members are built in order and it refers to those above. It reads
  // the configuration and node number at each call, so tests may change them after it is built.
  SystemLog log{{config, systemDirectory, startDirectory, nodeNumber},
                files,
                clock,
                prompts,
                [this](std::string_view text) { told += text; }};
};

// Only the first *N is replaced, the number has no leading zero, and the whole path is put in
// capitals: node 12 turns \*N\*N.LOG into \12\*N.LOG.
TEST_F(SystemLogTest, NodeNumberReplacesStarN) {
  struct Case {
    const char* configured;
    uint8_t node;
    const char* path;
  } cases[] = {
      {"C:\\RA\\RA*N.LOG", 2, "C:\\RA\\RA2.LOG"},
      {"c:\\ra\\log*n", 2, "C:\\RA\\LOG2"},
      {"C:\\RA\\*N\\*N.LOG", 12, "C:\\RA\\12\\*N.LOG"},
      {"C:\\RA\\SYSTEM.LOG", 3, "C:\\RA\\SYSTEM.LOG"},
  };
  for (const Case& c : cases) {
    config.SetLogFileName(c.configured);
    nodeNumber = c.node;
    EXPECT_EQ(log.LogPath(), c.path) << c.configured;
  }
}

// The node is padded to two digits but not cut, so 3 gives RA03 and 123 gives RA123. The short
// form drops date and node and has two blanks after the time.
TEST_F(SystemLogTest, LineFormsCarryDateAndNodeOrNot) {
  nodeNumber = 3;
  EXPECT_EQ(log.LogLine("Carrier lost."), "> 05-Mar 14:07:09 RA03 Carrier lost.\r\n");
  nodeNumber = 123;
  EXPECT_EQ(log.LogLine("x"), "> 05-Mar 14:07:09 RA123 x\r\n");
  config.SetU8(ConfigRecord::kLogShortForm, 1);
  EXPECT_EQ(log.LogLine("Carrier lost."), "> 14:07:09  Carrier lost.\r\n");
}

TEST_F(SystemLogTest, LogIsCreatedThenAppended) {
  // The configured path mixes both kinds of slash and names LOGS, while the directory on disk is
  // logs; the log must still land in it.
  config.SetLogFileName(Dir() + "LOGS\\RA*N.LOG");
  node.MakeDirectory("logs");
  log.WriteLog("one");
  log.WriteLog("two");
  EXPECT_EQ(node.ReadFile("logs/RA1.LOG"),
            "> 05-Mar 14:07:09 RA01 one\r\n> 05-Mar 14:07:09 RA01 two\r\n");
}

// The lines are lost and the door goes on; the sysop hears of it once. No
// log at all is no fault.
TEST_F(SystemLogTest, UnwritableLogIsToldOnceAndNoLogIsQuiet) {
  config.SetLogFileName(Dir() + "missing/dir/RA.LOG");
  log.WriteLog("lost");
  log.WriteLog("lost again");
  EXPECT_TRUE(told.starts_with("\xfe The log cannot be written (")) << told;
  // The search begins past the first marker, so a second notice for the second lost line would be
  // found.
  EXPECT_EQ(told.find("\xfe", 1), std::string::npos) << told;
  told.clear();
  config.SetLogFileName("");
  log.WriteLog("nowhere");
  EXPECT_TRUE(told.empty());
}

TEST_F(SystemLogTest, UserDoesOnlyOnMultiLineButAlwaysCleared) {
  systemDirectory = Dir();
  nodeNumber = 12;
  config.SetU8(ConfigRecord::kMultiLine, 1);
  // The text is cut to 70 characters before the line end is added.
  log.SetUserDoes(std::string(80, 'a'));
  EXPECT_EQ(node.ReadFile("UserDoes.12"), std::string(70, 'a') + "\r\n");
  config.SetU8(ConfigRecord::kMultiLine, 0);
  // With multi-line off nothing is written, so the earlier text stays; clearing below still
  // removes the file with the setting off.
  log.SetUserDoes("ignored");
  EXPECT_EQ(node.ReadFile("UserDoes.12"), std::string(70, 'a') + "\r\n");
  log.ClearUserDoes();
  EXPECT_FALSE(std::filesystem::exists(node / "UserDoes.12"));
  log.ClearUserDoes();  // a missing file is no error
}

TEST_F(SystemLogTest, UserDoesGoesToTheNodeFilePathWhenSet) {
  node.MakeDirectory("nodes");
  config.SetU8(ConfigRecord::kMultiLine, 1);
  // The path has no slash at its end, so the log has to add one. The system directory is left
  // unset here.
  config.SetStr(ConfigRecord::kNodeFilePath, 255, Dir() + "nodes");
  log.SetUserDoes("busy");
  EXPECT_EQ(node.ReadFile("nodes/UserDoes.1"), "busy\r\n");
}

// Each process writes lines of its own letter, node 1 using 'b', so a line mixed from two writers
// shows up as mixed letters or a wrong length.
TEST_F(SystemLogTest, NodesAppendingAtOnceNeverInterleave) {
  config.SetLogFileName(Dir() + "SHARED.LOG");
  constexpr int kNodes = 4, kLines = 200;
  std::vector<pid_t> children;
  for (int n = 1; n <= kNodes; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      // After the fork this changes the child's copy alone, so each process logs under its own
      // number.
      nodeNumber = static_cast<uint8_t>(n);
      for (int i = 0; i < kLines; ++i) log.WriteLog(std::string(100, static_cast<char>('a' + n)));
      // Leaving by _exit keeps the child from returning into the test framework and running the
      // fixture's teardown as a second copy of the parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  std::istringstream log(node.ReadFile("SHARED.LOG"));
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    // The prefix "> 05-Mar 14:07:09 RA01 " is 23 characters; getline removes the LF but leaves the
    // CR, making 124.
    ASSERT_EQ(line.size(), 23u + 100 + 1) << line;  // prefix, text, CR
    const char mark = line[23];
    EXPECT_EQ(line.substr(23, 100), std::string(100, mark));
    // The letter gives back the node, 'b' - 'a' being 1, so prefix and text must come from the
    // same writer.
    EXPECT_EQ(line.substr(18, 4), "RA0" + std::string(1, static_cast<char>('0' + mark - 'a')));
  }
  EXPECT_EQ(lines, kNodes * kLines);
}

// The sysop's notices as log lines: none before a session (a dry run
// writes no log), held until the session's log is known and then written
// in order, each line without the marker, bells and blank lines.
TEST_F(SystemLogTest, SysopNoticesWaitForTheLogThenFollowIt) {
  config.SetLogFileName(Dir() + "NOTICES.LOG");
  // This comes before holding starts, so it is dropped and is missing from the expected file.
  log.SysopNotice("\xfe Before any session\r\n");
  log.HoldSysopNotices();
  EXPECT_TRUE(log.HoldsSysopNotices());
  log.SysopNotice(" \xfe No BBS system detected, halting !\r\n");
  // One notice can carry several lines: this one becomes two log lines, each with its own prefix.
  log.SysopNotice("Unable to initialize fossil driver!!\r\n\a\a\a\xfe MOKI_COM1=x: no\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(node / "NOTICES.LOG"));
  log.WriteLog("A line of the door's");
  // Held notices are written at this call, so they follow the door's line although they were given
  // before it. From here on a notice goes straight to the log.
  log.WriteHeldSysopNotices();
  EXPECT_FALSE(log.HoldsSysopNotices());
  log.SysopNotice("After\r\n");
  EXPECT_EQ(node.ReadFile("NOTICES.LOG"),
            "> 05-Mar 14:07:09 RA01 A line of the door's\r\n"
            "> 05-Mar 14:07:09 RA01 No BBS system detected, halting !\r\n"
            "> 05-Mar 14:07:09 RA01 Unable to initialize fossil driver!!\r\n"
            "> 05-Mar 14:07:09 RA01 MOKI_COM1=x: no\r\n"
            "> 05-Mar 14:07:09 RA01 After\r\n");
}

}  // namespace
}  // namespace moki::testing
