// The test kit's door run: the test clock (time that stands still until
// advanced, a start time of the test's choosing), the waits' answers to bad
// calls and to a door that has ended, and colours as the door writes them.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <functional>
#include <string>

namespace moki::testkit_tests {
namespace {

using namespace moki::testing;

// A deadline no test run would live to see: a wait that is told at once
// never reaches it, one that hangs is ended by the test's time-out.
constexpr auto kNever = std::chrono::hours(1);

TEST(DoorRunKit, TheTestClockStandsStillUntilAdvanced) {
  TestNode node;
  RunOptions run;
  run.testClock = true;
  DoorRun door(node, MENU_BINARY, run);
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
  door.Type("c");
  ASSERT_TRUE(door.WaitFor("3... ")) << door.Failure();
  // The countdown waits 300 ms between its numbers.
  ASSERT_TRUE(door.Advance(0ms)) << door.Failure();
  EXPECT_EQ(door.Received().find("2... "), std::string::npos);
  ASSERT_TRUE(door.Advance(300ms)) << door.Failure();
  EXPECT_NE(door.Received().find("2... "), std::string::npos) << door.Received();
  EXPECT_EQ(door.Received().find("1... "), std::string::npos);
  ASSERT_TRUE(door.Advance(300ms)) << door.Failure();
  EXPECT_NE(door.Received().find("1... "), std::string::npos);
  EXPECT_EQ(door.Received().find("Lift-off!"), std::string::npos);
  ASSERT_TRUE(door.Advance(300ms)) << door.Failure();
  EXPECT_NE(door.Received().find("Lift-off!"), std::string::npos);
  door.Type("\rq");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

// The hello door's log line is dated by the door's clock.
// The runtime holds a caller's lone Esc a moment, in the door's time, to
// see whether a cursor key follows.
TEST(DoorRunKit, ALoneEscOnTheTestClockIsTakenAfterItsMoment) {
  TestNode node;
  RunOptions run;
  run.testClock = true;
  DoorRun door(node, MENU_BINARY, run);
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
  door.Type("\x1b");
  ASSERT_TRUE(door.Advance(100ms)) << door.Failure();
  EXPECT_NE(door.Received().find("No such choice."), std::string::npos) << door.Received();
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

TEST(DoorRunKit, TheTestClockStartsWhenTheTestSays) {
  TestNode node;
  RunOptions run;
  run.testClock = true;
  run.startTime = LocalTimeAt(2031, 7, 4, 23, 59, 30);
  DoorRun door(node, HELLO_BINARY, run);
  ASSERT_TRUE(door.WaitFor("Hello, Demo!")) << door.Failure();
  ASSERT_TRUE(door.Advance(45s)) << door.Failure();  // past midnight
  door.Type("blue\r");
  ASSERT_TRUE(door.WaitFor("blue it is.")) << door.Failure();
  door.Type(" ");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  const std::string log = node.Log();
  EXPECT_NE(log.find("05-Jul 00:00"), std::string::npos) << log;
}

TEST(DoorRunKit, BadCallsAreToldAtOnce) {
  TestNode node;
  DoorRun door(node, MENU_BINARY);
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
  struct Case {
    const char* name;
    std::function<bool()> call;
    const char* told;
  } cases[] = {
      {"Advance off the test clock", [&] { return door.Advance(1s, kNever); },
       "does not run on the test clock"},
      {"row 0", [&] { return door.WaitForRow(0, "x", kNever); }, "row 0 is outside 1 to 25"},
      {"row 26", [&] { return door.WaitForRow(26, "x", kNever); }, "row 26 is outside 1 to 25"},
      {"sysop row 30", [&] { return door.WaitForSysopRow(30, "x", kNever); },
       "row 30 is outside 1 to 25"},
      {"colour row -1", [&] { return door.WaitForColour(-1, 1, 7, -1, kNever); },
       "row -1 is outside 1 to 25"},
      {"colour column 81", [&] { return door.WaitForColour(1, 81, 7, -1, kNever); },
       "column 81 is outside 1 to 80"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_NE(door.Failure().find(c.told), std::string::npos) << c.name << ": " << door.Failure();
  }
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0);
}

TEST(DoorRunKit, ADoorThatEndsIsToldWithItsStatusAndLastScreen) {
  TestNode node;
  DoorRun door(node, MENU_BINARY);
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
  door.Type("q");
  EXPECT_FALSE(door.WaitFor("never shown", kNever));
  EXPECT_NE(door.Failure().find("the door ended (exit status 0)"), std::string::npos)
      << door.Failure();
  EXPECT_NE(door.Failure().find("Your choice:"), std::string::npos) << door.Failure();
  EXPECT_FALSE(door.WaitForColour(1, 1, 4, -1, kNever));
  EXPECT_EQ(door.Wait(), 0);
}

TEST(DoorRunKit, ColoursAsTheDoorWritesThem) {
  for (int ansi = 0; ansi < 16; ++ansi) EXPECT_EQ(AnsiColour(PcColour(ansi)), ansi);
  EXPECT_EQ(PcColour(1), 4);    // red
  EXPECT_EQ(PcColour(3), 6);    // yellow is the PC's brown
  EXPECT_EQ(PcColour(11), 14);  // bright yellow
  EXPECT_EQ(PcColour(12), 9);   // bright blue
  TestNode node;
  DoorRun door(node, MENU_BINARY);
  ASSERT_TRUE(door.WaitForColour(3, 4, 14)) << door.Failure();  // the key in yellow
  EXPECT_EQ(door.CellAt(1, 1).pcForeground, 11);                // the title in bright cyan
  EXPECT_EQ(door.CellAt(1, 1).foreground, 14);                  // the same in ANSI's numbers
  EXPECT_EQ(door.CellAt(3, 7).pcForeground, 7);
  EXPECT_EQ(door.CellAt(3, 7).pcBackground, 0);
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0);
}

// The sysop's side: the status line on the local screen, and the same
// screen through the monitor socket, steered from there.
TEST(DoorRunKit, TheSysopsSideThroughTheConsoleAndTheMonitor) {
  TestNode node;
  RunOptions run;
  run.sysopConsole = true;
  run.monitor = true;
  DoorRun door(node, MENU_BINARY, run);
  ASSERT_TRUE(door.WaitForRow(7, "Your choice:")) << door.Failure();
  door.SysopTypes(F(1));  // the status line's first page
  ASSERT_TRUE(door.WaitForSysopRow(24, "Demo Caller")) << door.Failure();
  EXPECT_NE(door.StatusRow(1).find("Demo Caller"), std::string::npos) << door.StatusRow(1);
  MonitorWatch watch(door);
  ASSERT_TRUE(watch.Connected()) << watch.Failure();
  ASSERT_TRUE(watch.WaitForRow(7, "Your choice:")) << watch.Failure();
  ASSERT_TRUE(watch.WaitForRow(24, "Demo Caller")) << watch.Failure();
  EXPECT_EQ(watch.Row(1), "The Menu Door");
  // The sysop's key from the watch reaches the door as a key of its own.
  ASSERT_TRUE(watch.SendKeys("q"));
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();

  MonitorWatch none(door);
  EXPECT_FALSE(none.Connected());
  EXPECT_FALSE(none.Failure().empty());
  TestNode other;
  DoorRun plain(other, MENU_BINARY);
  MonitorWatch unasked(plain);
  EXPECT_NE(unasked.Failure().find("no monitor socket"), std::string::npos) << unasked.Failure();
  plain.Type("q");
  EXPECT_EQ(plain.Wait(), 0);
}

}  // namespace
}  // namespace moki::testkit_tests
