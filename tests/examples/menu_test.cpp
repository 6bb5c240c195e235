// The menu example door with a caller on a socket, through the test kit:
// the menu in its colours, each choice, and the early goodbye when the
// time is nearly gone, also for a BBS that leaves only a DOOR32.SYS, with
// the minutes passed on the kit's test clock.
#include <gtest/gtest.h>

#include <moki/testing.h>

namespace moki::examples {
namespace {

using namespace moki::testing;

TEST(MenuExample, MenuInColoursEachChoiceAndQuit) {
  TestNode node;
  RunOptions run;
  run.testClock = true;  // the countdown's delays pass when the test says
  DoorRun door(node, MENU_BINARY, run);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
  EXPECT_EQ(door.Row(1), "The Menu Door");
  EXPECT_EQ(door.Row(3), "  [T] Time left");
  EXPECT_EQ(door.CellAt(1, 1).pcForeground, 11);  // bright cyan, as the door wrote it
  EXPECT_EQ(door.CellAt(1, 1).foreground, 14);    // the same in ANSI's numbers
  EXPECT_EQ(door.CellAt(3, 4).pcForeground, 14);  // the key in yellow
  EXPECT_EQ(door.CellAt(3, 7).pcForeground, 7);   // its text in grey

  door.Type("t");
  ASSERT_TRUE(door.WaitFor("You have 60 minutes left.")) << door.Received();
  ASSERT_TRUE(door.WaitFor("(The BBS says 60.)"));
  ASSERT_TRUE(door.WaitFor("Press (Enter) to continue:"));
  door.Type("\r");
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:"));
  door.Type("c");
  ASSERT_TRUE(door.WaitFor("3... ")) << door.Failure();
  ASSERT_TRUE(door.Advance(900ms)) << door.Failure();
  ASSERT_TRUE(door.WaitFor("3... 2... 1... Lift-off!")) << door.Failure();
  door.Type("\r");
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:"));
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_EQ(node.Record().timeLeft, 60);
}

// On the test clock: the minutes pass at once, and the door's own delays
// with them.
TEST(MenuExample, LeavesWithAGoodbyeWhenTheTimeIsNearlyUp) {
  for (Bbs bbs : {Bbs::kRemoteAccess, Bbs::kDoor32Sys}) {
    NodeOptions options;
    options.bbs = bbs;
    options.timeLeft = 2;
    TestNode node(options);
    RunOptions run;
    run.testClock = true;
    DoorRun door(node, MENU_BINARY, run);
    ASSERT_TRUE(door.Connected()) << door.Stderr();
    ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
    ASSERT_TRUE(door.Advance(61s)) << door.Failure();
    door.Type("t");
    ASSERT_TRUE(door.WaitFor("You have 1 minutes left.")) << door.Failure();
    door.Type("\r");
    ASSERT_TRUE(door.WaitFor("Your time is nearly up. Goodbye!")) << door.Failure();
    // Its last second of DoorDelay, then the end. The second may be gone
    // already; what counts is that the call ends after its goodbye.
    door.Advance(1s);
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
    if (bbs == Bbs::kRemoteAccess) {
      EXPECT_EQ(node.Record().timeLeft, 1);
    }
  }
}

// A caller who does nothing until the time is gone: the runtime ends the
// call itself.
TEST(MenuExample, TheRuntimeEndsTheCallWhenTheTimeIsUp) {
  NodeOptions options;
  options.timeLeft = 2;
  TestNode node(options);
  RunOptions run;
  run.testClock = true;
  DoorRun door(node, MENU_BINARY, run);
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
  EXPECT_FALSE(door.Advance(3min));
  EXPECT_NE(door.Failure().find("the door ended (exit status 0)"), std::string::npos)
      << door.Failure();
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_EQ(node.Record().timeLeft, 0);
}

}  // namespace
}  // namespace moki::examples
