// The hello example door with a caller on a socket, through the test kit:
// the greeting by name, the question, the display file with its More
// prompt, the log line and the who's-online text, and the record written
// back. The C hello behaves the same, byte for byte.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <cstdio>
#include <string>

namespace moki::examples {
namespace {

using namespace moki::testing;

// The hello door in C++ and its twin in C.
class HelloExample : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(BothLanguages, HelloExample,
                         ::testing::Values(HELLO_BINARY, HELLO_C_BINARY));

TEST_P(HelloExample, GreetsAsksShowsTheFileAndLogs) {
  TestNode node({.screenLength = 5});
  std::string news;
  for (int i = 1; i <= 6; ++i) news += "hello line " + std::to_string(i) + "\r\n";
  node.WriteFile("HELLO.ASC", news);
  DoorRun door(node, GetParam());
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor("Hello, Demo! Welcome to the hello door.")) << door.Received();
  EXPECT_EQ(door.CellAt(1, 1).foreground, 11);  // yellow: bright "3" in ANSI terms
  // While the door waits for an answer, the who's-online text is up.
  EXPECT_EQ(node.ReadFile("UserDoes.1"), "Saying hello\r\n");
  door.Type("te`al\r");
  ASSERT_TRUE(door.WaitFor("te`al it is.")) << door.Received();
  // Five rows a screen: four lines, then the More prompt.
  ASSERT_TRUE(door.WaitFor("Continue? [Yes/no/=]")) << door.Received();
  EXPECT_EQ(door.Received().find("hello line 5"), std::string::npos);
  door.Type("\r");
  ASSERT_TRUE(door.WaitFor("hello line 6"));
  ASSERT_TRUE(door.WaitFor("Press any key to go back to the BBS."));
  door.Type(" ");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_NE(node.Log().find("Hello door: favourite colour te`al"), std::string::npos) << node.Log();
  EXPECT_EQ(node.ReadFile("UserDoes.1"), "");  // gone with the door
  const SessionRecord record = node.Record();
  EXPECT_EQ(record.userName, "Demo Caller");
  EXPECT_EQ(record.timeLeft, 60);
}

// A Linux BBS starts it with its drop file, as the sysop's guide says.
TEST_P(HelloExample, TakesTheCallFromADoor32Sys) {
  TestNode node({.bbs = Bbs::kDoor32Sys});
  DoorRun door(node, GetParam(), {.arguments = {node.PathOf("DOOR32.SYS")}});
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor("Hello, Demo!")) << door.Stderr();
  door.Type("blue\r ");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

// The kit's command line in each face: -D names the drop file, -N the node,
// whose number names the BBS's log (RA*N.LOG).
TEST_P(HelloExample, TakesItsDropFileAndNodeFromTheCommandLine) {
  TestNode node;
  DoorRun door(node, GetParam(), {.arguments = {"-D", node.PathOf("DORINFO1.DEF"), "-N", "3"}});
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor("Hello, Demo!")) << door.Stderr();
  EXPECT_EQ(node.ReadFile("UserDoes.3"), "Saying hello\r\n");
  door.Type("blue\r ");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_NE(node.ReadFile("RA3.LOG").find("Hello door: favourite colour blue"), std::string::npos)
      << node.ReadFile("RA3.LOG");
  EXPECT_EQ(node.Log(), "");  // node 1's log
}

// A door that gives no usage text of its own gets the kit's, with the
// options every kit door takes.
TEST_P(HelloExample, HelpListsTheDoorCommandLine) {
  FILE* help = popen((std::string(GetParam()) + " --help").c_str(), "r");
  ASSERT_NE(help, nullptr);
  std::string text;
  char buffer[512];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, help)) > 0;) text.append(buffer, n);
  EXPECT_EQ(pclose(help), 0);
  for (const char* option : {"-D FILE", "-N NUMBER", "-S HANDLE", "[DROPFILE | NODE]"})
    EXPECT_NE(text.find(option), std::string::npos) << option << " in:\n" << text;
}

// The door writes and reads CP437; the line speaks UTF-8 to the caller,
// and the kit's caller reads it so.
TEST_P(HelloExample, AUtf8CallerSeesAndTypesTheBoxCharacters) {
  TestNode node;
  node.WriteFile("HELLO.ASC", "\xc9\xcd\xbb box\r\n");
  DoorRun door(node, GetParam(), {.environment = {{"MOKI_CHARSET", "utf8"}}});
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor("What is your favourite colour?")) << door.Received();
  door.Type("gr\xc3\xbcn\r");
  ASSERT_TRUE(door.WaitFor("Press any key")) << door.Received();
  EXPECT_EQ(door.Row(3), "grün it is.");
  EXPECT_EQ(door.Row(4), "╔═╗ box");
  door.Type(" ");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_NE(node.Log().find("favourite colour gr\x81n"), std::string::npos) << node.Log();
}

// Left to the default on the kit's socket, the door asks the caller's
// terminal, and the kit's CP437 terminal answers as one: CP437 at once.
TEST(HelloExample, TheKitsCallerAnswersTheDoorsQuestion) {
  TestNode node;
  DoorRun door(node, HELLO_BINARY);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor("What is your favourite colour?")) << door.Received();
  door.Type("blue\r ");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_NE(door.Received().find("\x1b[6n"), std::string::npos);
  EXPECT_NE(node.Log().find("Caller's terminal: CP437 (a column a byte)"), std::string::npos)
      << node.Log();
}

}  // namespace
}  // namespace moki::examples
