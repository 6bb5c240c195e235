// The chat example door with a caller on a socket and the sysop's console
// on a pty, through the test kit: Alt-C opens the split screen with the
// BBS's chat text, each side's keys land in its half at both ends, Esc at
// the keyboard ends it with the closing text and the door's screen again.
#include <gtest/gtest.h>

#include <moki/testing.h>

namespace moki::examples {
namespace {

using namespace moki::testing;

TEST(ChatExample, SysopBreaksInBothTypeInTheirHalvesEscLeaves) {
  TestNode node;
  RunOptions options;
  options.sysopConsole = true;
  DoorRun door(node, CHAT_BINARY, options);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor("Press Q to leave.")) << door.Received();

  door.SysopTypes(Alt('c'));
  ASSERT_TRUE(door.WaitForRow(1, "Sysop breaking in for a chat:")) << door.Received();
  door.SysopTypes("Hi there");
  EXPECT_TRUE(door.WaitForRow(2, "Hi there")) << door.Row(2);
  door.Type("hello\rsysop");
  EXPECT_TRUE(door.WaitForRow(14, "sysop")) << door.Row(14);
  EXPECT_EQ(door.Row(13), "hello");
  EXPECT_EQ(door.CellAt(2, 1).foreground, 11);   // the sysop's half in yellow
  EXPECT_EQ(door.CellAt(13, 1).foreground, 14);  // the caller's in light cyan
  // The sysop sees the same halves on the local screen. Each wait names its
  // row: "sysop" stands in the chat's own heading too.
  EXPECT_TRUE(door.WaitForSysopRow(14, "sysop")) << door.SysopRow(14);
  EXPECT_EQ(door.SysopRow(2), "Hi there");
  EXPECT_EQ(door.SysopRow(13), "hello");

  // A lone Esc: the idle wait wakes for it once its 50 ms have passed.
  door.SysopTypes("\x1b");
  ASSERT_TRUE(door.WaitFor("Sysop chat mode ended")) << door.Received();
  ASSERT_TRUE(door.WaitForRow(3, "Press Q to leave."));
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

}  // namespace
}  // namespace moki::examples
