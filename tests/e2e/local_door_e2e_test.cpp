// The built dravik binary, headless, in a temporary node directory made by
// make-demo-node: exit codes, the written-back EXITINFO.BBS, the log and
// the who's-online file.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "e2e/door_node.h"

namespace moki::e2e {
namespace {

// Each test prepares the node directory, runs the door in it and takes its exit code before
// judging the files left behind, so those checks see a finished run.
class LocalDoor : public DoorNodeTest {
 protected:
  DoorProcess Start() {
    return DoorProcess(node.path(), {node / "dravik"},
                       {{"MOKI_CONSOLE", "none"}, {"PATH", "/usr/bin:/bin"}});
  }
};

TEST_F(LocalDoor, ShowEndsByItselfAndHandsTheSessionBack) {
  MakeNode({"--step", "20", "--hold", "40"});
  DoorProcess door = Start();
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  ExpectWrittenBack();
  EXPECT_FALSE(std::filesystem::exists(node / "UserDoes.1"));
  EXPECT_EQ(door.Stderr(), "");
}

TEST_F(LocalDoor, WhosOnlineTextStandsWhileTheDoorRuns) {
  MakeNode({"--step", "300", "--hold", "300"});
  DoorProcess door = Start();
  std::string seen;
  // Stops at the first non-empty read, or after 500 sleeps of 10 ms, about five seconds; on a
  // timeout seen stays empty and the comparison fails instead of hanging.
  for (int i = 0; i < 500 && seen.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    seen = node.ReadFile("UserDoes.1");
  }
  EXPECT_EQ(seen, "Using a door created with MOKI v3.00\r\n");
  // Ends the show midway; a terminated door must still exit with 0, write the session back and
  // remove its file.
  door.Signal(SIGTERM);
  EXPECT_EQ(door.Wait(), 0);
  ExpectWrittenBack();
  EXPECT_FALSE(std::filesystem::exists(node / "UserDoes.1"));
}

TEST_F(LocalDoor, MissingTextFileIsRunTimeErrorTwo) {
  MakeNode();
  std::filesystem::remove(node / "dravik.txt");
  DoorProcess door = Start();
  EXPECT_EQ(door.Wait(), 2);
  ExpectWrittenBack();
  std::smatch m;
  std::string log = node.ReadFile("RA1.LOG");
  // regex_match has to cover the whole log, so a second entry would fail here, while the standard
  // error check below only searches.
  EXPECT_TRUE(std::regex_match(
      log,
      std::regex("> [0-3][0-9]-[A-Z][a-z]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9] RA01 "
                 "Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4} within door, back to the BBS\\.\r\n")))
      << log;
  EXPECT_TRUE(
      std::regex_search(door.Stderr(), std::regex("Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4}\\.")))
      << door.Stderr();
}

TEST_F(LocalDoor, NoBbsFilesHaltsWithTheMessage) {
  // Without MakeNode the directory holds just the binary, so there is no session to check
  // afterwards.
  std::filesystem::copy_file(DRAVIK_BINARY, node / "dravik");
  DoorProcess door = Start();
  EXPECT_EQ(door.Wait(), 66);
  EXPECT_EQ(door.Stderr(), " \u25a0 No BBS system detected, halting !\n");
}

TEST_F(LocalDoor, RemoteCallerWithoutALineGetsTheDriverMessage) {
  MakeNode({"--baud", "38400", "--com", "1"});
  // Start cannot be used, as it passes no MOKI_COM1.
  DoorProcess door = DoorProcess(node.path(), {node / "dravik"},
                                 {{"MOKI_CONSOLE", "none"}, {"MOKI_COM1", "/nonexistent/tty"}});
  EXPECT_EQ(door.Wait(), 69);
  EXPECT_NE(door.Stderr().find("Unable to initialize fossil driver!!"), std::string::npos)
      << door.Stderr();
  ExpectWrittenBack();
}

}  // namespace
}  // namespace moki::e2e
