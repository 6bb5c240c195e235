// The caller's screen for each emulation through the test kit: an AVATAR
// caller's commands drawn by the kit's own decoder, a plain caller's text,
// and the same menu in the same colours for ANSI and AVATAR callers.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <string>

namespace moki::testkit_tests {
namespace {

using namespace moki::testing;

TEST(EmulationScreenKit, MenuLooksTheSameToAnsiAndAvatarCallers) {
  for (Terminal terminal : {Terminal::kAnsi, Terminal::kAvatar}) {
    NodeOptions options;
    options.terminal = terminal;
    TestNode node(options);
    DoorRun door(node, MENU_BINARY);
    ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
    EXPECT_EQ(door.Row(1), "The Menu Door");
    EXPECT_EQ(door.Row(3), "  [T] Time left");
    EXPECT_EQ(door.CellAt(1, 1).pcForeground, 11);
    EXPECT_EQ(door.CellAt(3, 4).pcForeground, 14);
    EXPECT_EQ(door.CellAt(3, 7).pcForeground, 7);
    door.Type("q");
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  }
}

TEST(EmulationScreenKit, PlainCallersSeeTheTextAlone) {
  NodeOptions options;
  options.terminal = Terminal::kPlain;
  TestNode node(options);
  DoorRun door(node, MENU_BINARY);
  ASSERT_TRUE(door.WaitFor("Your choice:")) << door.Failure();
  EXPECT_EQ(door.Received().find('\x1b'), std::string::npos);
  EXPECT_NE(door.Received().find("[T] Time left"), std::string::npos);
  EXPECT_EQ(door.CellAt(1, 1).pcForeground, 7);
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

// Each AVATAR command in a display file, read back from the screen.
TEST(EmulationScreenKit, AvatarCommandsAreDrawn) {
  NodeOptions options;
  options.terminal = Terminal::kAvatar;
  TestNode node(options);
  node.WriteFile("HELLO.AVT",
                 "\x0c"  // clear
                 "\x16\x01\x1e"
                 "Yellow"  // yellow on blue
                 "\x16\x08\x05\x0a"
                 "At5,10"  // to row 5, column 10
                 "\x16\x01\x07"
                 "\x16\x08\x06\x01"
                 "\x19x\x05"  // a character repeated
                 "\x16\x19\x02"
                 "ab\x03"  // a pattern repeated
                 "\x16\x08\x07\x01"
                 "gone"
                 "\x16\x05\x16\x05\x16\x05\x16\x05\x16\x07"  // back, clear
                 "\x16\x08\x08\x01"
                 "ac"
                 "\x16\x05\x16\x09"
                 "b"  // insert mode
                 "\x16\x08\x09\x01"
                 "\x16\x0d\x4f#\x02\x03"  // a filled area
                 "\x16\x08\x0c\x01"
                 "done\r\n");
  DoorRun door(node, HELLO_BINARY);
  ASSERT_TRUE(door.WaitFor("What is your favourite colour?")) << door.Failure();
  door.Type("red\r");
  ASSERT_TRUE(door.WaitForRow(12, "done")) << door.Failure();
  EXPECT_EQ(door.Row(1), "Yellow");
  EXPECT_EQ(door.CellAt(1, 1).pcForeground, 14);
  EXPECT_EQ(door.CellAt(1, 1).pcBackground, 1);
  EXPECT_EQ(door.Row(5), "         At5,10");
  EXPECT_EQ(door.Row(6), "xxxxxababab");
  EXPECT_EQ(door.Row(7), "");
  EXPECT_EQ(door.Row(8), "abc");
  EXPECT_EQ(door.Row(9), "###");
  EXPECT_EQ(door.Row(10), "###");
  EXPECT_EQ(door.Row(11), "");
  EXPECT_EQ(door.CellAt(9, 3).pcForeground, 15);
  EXPECT_EQ(door.CellAt(10, 1).pcBackground, 4);
  ASSERT_TRUE(door.WaitFor("Press any key")) << door.Failure();
  door.Type(" ");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

}  // namespace
}  // namespace moki::testkit_tests
