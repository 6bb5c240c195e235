// The test kit's node as each kind of BBS leaves it, with the caller's
// choices in its files, and the session record read back from its offsets.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <algorithm>
#include <filesystem>

namespace moki::testkit_tests {
namespace {

using namespace moki::testing;

// Builds one node per case from the same caller choices, then looks for the case's text in the
// drop file that BBS leaves.
TEST(TestNodeKit, EachBbsLeavesItsOwnFilesWithTheChoices) {
  struct Case {
    Bbs bbs;
    const char* dropFile;
    // Only a fragment: it may stand anywhere in the file, so lines outside it go unchecked.
    const char* text;  // the choices as that file writes them
  } cases[] = {
      {Bbs::kRemoteAccess, "DORINFO1.DEF", "COM1\r\n38400 BAUD,N,8,1\r\n"},
      {Bbs::kDoor32Sys, "DOOR32.SYS",
       "1\r\n0\r\n38400\r\nDemo BBS\r\n1\r\nAnn Caller\r\nDemo\r\n250\r\n7\r\n2\r\n"},
      {Bbs::kDoorSys, "DOOR.SYS", "COM1:\r\n38400\r\n"},
      {Bbs::kDorInfo, "DORINFO1.DEF", "Ann\r\nCaller\r\nLinuxville\r\n2\r\n250\r\n7\r\n"},
  };
  for (const Case& c : cases) {
    NodeOptions options;
    options.bbs = c.bbs;
    options.userName = "Ann Caller";
    options.security = 250;
    options.timeLeft = 7;
    // Avatar shows as the 2 after the 7 minutes in DOOR32.SYS, and as the 2 before security 250 in
    // DORINFO1.DEF.
    options.terminal = c.bbs == Bbs::kDoorSys ? Terminal::kAnsi : Terminal::kAvatar;
    TestNode node(options);
    EXPECT_NE(node.ReadFile(c.dropFile).find(c.text), std::string::npos)
        << c.dropFile << ":\n"
        << node.ReadFile(c.dropFile);
    // Checked both ways: the RemoteAccess node must have Config.RA and the other nodes must not.
    EXPECT_EQ(std::filesystem::exists(node.PathOf("Config.RA")), c.bbs == Bbs::kRemoteAccess);
  }
}

// The drop files exactly as each of these BBSes writes them: names, case,
// line ends and each line's value.
TEST(TestNodeKit, DropFilesAsLinuxBbsesWriteThem) {
  struct Case {
    Bbs bbs;
    // Empty in the second Envy case, as the first already checks that node's set of files.
    std::vector<std::string> files;  // every file there is of the BBS's
    const char* dropFile;
    // Compared for equality, so line ends count too: Synchronet's end in a bare \n, the others in
    // \r\n.
    std::string text;  // that one whole
  } const cases[] = {
      {Bbs::kEnvy,
       {"door32.sys", "door.sys", "dorinfo1.def", "chain.txt"},
       "door32.sys",
       "0\r\n5\r\n38400\r\nEnvy 1.0\r\n1\r\nAnn Caller\r\nDemo\r\n250\r\n7\r\n1\r\n1\r\n"},
      {Bbs::kEnvy,
       {},
       "dorinfo1.def",
       "Demo BBS\r\nSys\r\nOp\r\nCOM1\r\n115200 BAUD,N,8,1\r\n0\r\nAnn\r\nCaller\r\n"
       "Linuxville\r\n1\r\n250\r\n7\r\n-1\r\n"},
      {Bbs::kEnigma,
       {"DOOR32.SYS"},
       "DOOR32.SYS",
       "2\r\n-1\r\n115200\r\nDemo BBS\r\n1\r\nAnn Caller\r\nDemo\r\n250\r\n546\r\n1\r\n1\r\n"},
      {Bbs::kSynchronet,
       {"DOOR32.SYS"},
       "DOOR32.SYS",
       "2\n16\n38400\nSynchronet BBS for Linux  Version 3.22a\n1\nAnn "
       "Caller\nDemo\n250\n7\n1\n1\n"},
      {Bbs::kSynchronetStdio,
       {"DOOR32.SYS"},
       "DOOR32.SYS",
       "0\n-1\n38400\nSynchronet BBS for Linux  Version 3.22a\n1\nAnn "
       "Caller\nDemo\n250\n7\n1\n1\n"},
  };
  for (const Case& c : cases) {
    NodeOptions options;
    options.bbs = c.bbs;
    options.userName = "Ann Caller";
    options.security = 250;
    // The kEnigma text has 546 where the other cases have this 7, so there the choice must not
    // reach the file.
    options.timeLeft = 7;
    TestNode node(options);
    EXPECT_EQ(node.ReadFile(c.dropFile), c.text) << c.dropFile;
    for (const std::string& file : c.files)
      EXPECT_TRUE(std::filesystem::exists(node.PathOf(file))) << file;
    EXPECT_FALSE(std::filesystem::exists(node.PathOf("Config.RA")));
  }
  TestNode envy({.bbs = Bbs::kEnvy});
  const std::string doorSys = envy.ReadFile("door.sys");
  // Counts line ends, so a line added or dropped past the four compared below still fails the
  // test.
  EXPECT_EQ(std::count(doorSys.begin(), doorSys.end(), '\n'), 52) << doorSys;
  EXPECT_TRUE(doorSys.starts_with("COM1:\r\n38400\r\n8\r\n1\r\n")) << doorSys;
}

TEST(TestNodeKit, RecordAndLanguageFileOfARemoteAccessNode) {
  // Stays alive to the end of the test, because its directory holds the language file that is read
  // again in the last check.
  TestNode plain;
  // The length 7 is needed: without it the string would stop at the first zero byte, after \x01.
  plain.WriteFile("MINE.RAL", std::string("\x01\x00\x04\x00\x07hi", 7));
  NodeOptions options;
  options.security = 250;
  options.timeLeft = 7;
  options.remoteCaller = false;
  options.languageFile = plain.PathOf("MINE.RAL");
  TestNode node(options);
  const SessionRecord record = node.Record();
  // No userName was set above, so this is the kit's default caller.
  EXPECT_EQ(record.userName, "Demo Caller");
  EXPECT_EQ(record.security, 250);
  EXPECT_EQ(record.timeLeft, 7);
  // Follows from remoteCaller being false: a local caller has no line speed.
  EXPECT_EQ(record.baudRate, 0);
  EXPECT_EQ(record.statusPage, 10);
  EXPECT_FALSE(record.wantsChat);
  EXPECT_EQ(node.ReadFile("ENGLISH.RAL"), plain.ReadFile("MINE.RAL"));
}

TEST(TestNodeKit, NodeDirectoryGoesWithTheObject) {
  // Declared outside the block so the path outlives the node, whose destructor runs at the closing
  // brace.
  std::string path;
  {
    TestNode node;
    path = node.Path();
    // Shows the directory was really there; otherwise the check after the block could pass on a
    // path that never existed.
    EXPECT_TRUE(std::filesystem::exists(path + "/EXITINFO.BBS"));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace moki::testkit_tests
