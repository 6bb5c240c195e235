// The menu example door with a caller on a socket, through the test kit:
// the menu in its colours, each choice, and the early goodbye when the
// time is nearly gone, also for a BBS that leaves only a DOOR32.SYS.
#include <gtest/gtest.h>

#include <moki/testing.h>

namespace moki::examples {
namespace {

using namespace moki::testing;

TEST(MenuExample, MenuInColoursEachChoiceAndQuit) {
  TestNode node;
  DoorRun door(node, MENU_BINARY);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Received();
  EXPECT_EQ(door.Row(1), "The Menu Door");
  EXPECT_EQ(door.Row(3), "  [T] Time left");
  EXPECT_EQ(door.CellAt(1, 1).foreground, 14);  // bright cyan
  EXPECT_EQ(door.CellAt(3, 4).foreground, 11);  // the key in yellow
  EXPECT_EQ(door.CellAt(3, 7).foreground, 7);   // its text in grey

  door.Type("t");
  ASSERT_TRUE(door.WaitFor("You have 60 minutes left.")) << door.Received();
  ASSERT_TRUE(door.WaitFor("(The BBS says 60.)"));
  ASSERT_TRUE(door.WaitFor("Press (Enter) to continue:"));
  door.Type("\r");
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:"));
  door.Type("c");
  ASSERT_TRUE(door.WaitFor("3... 2... 1... Lift-off!")) << door.Received();
  door.Type("\r");
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:"));
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_EQ(node.Record().timeLeft, 60);
}

TEST(MenuExample, LeavesWithAGoodbyeWhenTheTimeIsNearlyUp) {
  for (Bbs bbs : {Bbs::kRemoteAccess, Bbs::kDoor32Sys}) {
    NodeOptions options;
    options.bbs = bbs;
    options.timeLeft = 1;
    TestNode node(options);
    DoorRun door(node, MENU_BINARY);
    ASSERT_TRUE(door.Connected()) << door.Stderr();
    EXPECT_TRUE(door.WaitFor("Your time is nearly up. Goodbye!")) << door.Received();
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  }
}

}  // namespace
}  // namespace moki::examples
