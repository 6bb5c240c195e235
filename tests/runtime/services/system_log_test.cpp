// Log lines and the who's-online file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "fakes/node_fixture.h"

namespace moki::testing {
namespace {

class SystemLogTest : public NodeFixture {
 protected:
  void SetUp() override { clock.SetTime(14, 7, 9); }
  ConfigRecord& Config() { return rt->config.configRecord; }
};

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
    Config().SetLogFileName(c.configured);
    rt->drop.nodeNumber = c.node;
    EXPECT_EQ(rt->log.LogPath(), c.path) << c.configured;
  }
}

TEST_F(SystemLogTest, LineFormsCarryDateAndNodeOrNot) {
  rt->drop.nodeNumber = 3;
  EXPECT_EQ(rt->log.LogLine("Carrier lost."), "> 05-Mar 14:07:09 RA03 Carrier lost.\r\n");
  rt->drop.nodeNumber = 123;
  EXPECT_EQ(rt->log.LogLine("x"), "> 05-Mar 14:07:09 RA123 x\r\n");
  Config().SetU8(ConfigRecord::kLogShortForm, 1);
  EXPECT_EQ(rt->log.LogLine("Carrier lost."), "> 14:07:09  Carrier lost.\r\n");
}

TEST_F(SystemLogTest, LogIsCreatedThenAppended) {
  Config().SetLogFileName(Dir() + "LOGS\\RA*N.LOG");
  node.MakeDirectory("logs");
  rt->log.WriteLog("one");
  rt->log.WriteLog("two");
  EXPECT_EQ(node.ReadFile("logs/RA1.LOG"),
            "> 05-Mar 14:07:09 RA01 one\r\n> 05-Mar 14:07:09 RA01 two\r\n");
}

// The lines are lost and the door goes on; the sysop hears of it once. No
// log at all is no fault.
TEST_F(SystemLogTest, UnwritableLogIsToldOnceAndNoLogIsQuiet) {
  Config().SetLogFileName(Dir() + "missing/dir/RA.LOG");
  rt->log.WriteLog("lost");
  rt->log.WriteLog("lost again");
  EXPECT_TRUE(notices.text.starts_with("\xfe The log cannot be written (")) << notices.text;
  EXPECT_EQ(notices.text.find("\xfe", 1), std::string::npos) << notices.text;
  notices.text.clear();
  Config().SetLogFileName("");
  rt->log.WriteLog("nowhere");
  EXPECT_TRUE(notices.text.empty());
}

TEST_F(SystemLogTest, UserDoesOnlyOnMultiLineButAlwaysCleared) {
  rt->config.systemDirectory = Dir();
  rt->drop.nodeNumber = 12;
  Config().SetU8(ConfigRecord::kMultiLine, 1);
  rt->log.SetUserDoes(std::string(80, 'a'));
  EXPECT_EQ(node.ReadFile("UserDoes.12"), std::string(70, 'a') + "\r\n");
  Config().SetU8(ConfigRecord::kMultiLine, 0);
  rt->log.SetUserDoes("ignored");
  EXPECT_EQ(node.ReadFile("UserDoes.12"), std::string(70, 'a') + "\r\n");
  rt->log.ClearUserDoes();
  EXPECT_FALSE(std::filesystem::exists(node / "UserDoes.12"));
  rt->log.ClearUserDoes();  // a missing file is no error
}

TEST_F(SystemLogTest, UserDoesGoesToTheNodeFilePathWhenSet) {
  node.MakeDirectory("nodes");
  Config().SetU8(ConfigRecord::kMultiLine, 1);
  Config().SetStr(ConfigRecord::kNodeFilePath, 255, Dir() + "nodes");
  rt->log.SetUserDoes("busy");
  EXPECT_EQ(node.ReadFile("nodes/UserDoes.1"), "busy\r\n");
}

TEST_F(SystemLogTest, NodesAppendingAtOnceNeverInterleave) {
  Config().SetLogFileName(Dir() + "SHARED.LOG");
  constexpr int kNodes = 4, kLines = 200;
  std::vector<pid_t> children;
  for (int n = 1; n <= kNodes; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      rt->drop.nodeNumber = static_cast<uint8_t>(n);
      for (int i = 0; i < kLines; ++i)
        rt->log.WriteLog(std::string(100, static_cast<char>('a' + n)));
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  std::istringstream log(node.ReadFile("SHARED.LOG"));
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    ASSERT_EQ(line.size(), 23u + 100 + 1) << line;  // prefix, text, CR
    const char mark = line[23];
    EXPECT_EQ(line.substr(23, 100), std::string(100, mark));
    EXPECT_EQ(line.substr(18, 4), "RA0" + std::string(1, static_cast<char>('0' + mark - 'a')));
  }
  EXPECT_EQ(lines, kNodes * kLines);
}

}  // namespace
}  // namespace moki::testing
