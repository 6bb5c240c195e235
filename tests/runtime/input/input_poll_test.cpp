// Key gathering from both ends and the waits built on the poll.
#include <gtest/gtest.h>

#include "fakes/node_fixture.h"

namespace moki::testing {
namespace {

// Start sets up a running session. The tests then type on the fake console or send as the caller,
// and look at the queues, the status page or the fake clock.
class Input : public NodeFixture {
 protected:
  void Start(bool remote = true) {
    rt->flags.runtimeStarted = true;
    rt->flags.localMode = !remote;
    if (remote) {
      rt->port.SetComPort(0);
      line.Init(0);
    }
    rt->exitInfo.record.SetTimeLeft(60);
    // Page 10 is neither of the pages that F1 and F8 choose, so a page change by either key shows.
    rt->exitInfo.record.SetStatusPage(10);
    rt->out.BindChannel();
  }
  // GetKey hands over one byte and waits while there is none, so n counts bytes: an arrow or
  // function key takes two, the zero and its scan code.
  std::string ReadKeys(std::size_t n) {
    std::string keys;
    while (keys.size() < n) keys.push_back(rt->input.GetKey());
    return keys;
  }
};

TEST_F(Input, DoorDelayRoundsToWholeTicks) {
  // A tick is about 55 ms and the nearest whole number counts: 27 ms is under half a tick and
  // gives 0, 28 gives 1, 82 is just under one and a half, 83 gives 2, and 700 / 55 = 12.7 gives
  // 13.
  struct Case {
    uint16_t ms;
    uint32_t ticks;
  } cases[] = {{0, 0}, {27, 0}, {28, 1}, {82, 1}, {83, 2}, {700, 13}};
  Start(false);
  for (const Case& c : cases) {
    clock.waits = 0;
    const uint32_t before = clock.BiosTicks();
    rt->input.DoorDelay(c.ms);
    EXPECT_EQ(clock.BiosTicks() - before, c.ticks) << c.ms << " ms";
    if (c.ticks == 0) {
      EXPECT_EQ(clock.waits, 0) << "no wait, no poll";
    }
  }
}

// Keys the door does not read fill its queue; the console's own work (the
// monitor's connections) is still waited on, so watchers are taken in and
// answered while the door sleeps.
TEST_F(Input, AFullKeyQueueStillWaitsOnTheConsolesOwnWork) {
  Start();
  // The number only has to turn up again in waitedOn.
  console.serviceHandle = 97;
  console.Type(std::string(400, 'k'));
  rt->input.DoorDelay(30'000);
  ASSERT_FALSE(clock.waitedOn.empty());
  EXPECT_EQ(clock.waitedOn[0], 97);
}

TEST_F(Input, DoorDelayEndsAcrossMidnight) {
  Start(false);
  // The BIOS tick count starts again at zero at midnight. The 18 ticks of this delay begin just
  // before that, so an end reckoned as start plus 18 would lie beyond any count the clock reaches.
  clock.SetTime(23, 59, 59, 90);
  rt->input.DoorDelay(1000);
  EXPECT_LT(clock.BiosTicks(), 30u);
}

TEST_F(Input, BeforeSessionStartOnlyThePlainConsole) {
  // Start is not called here: the caller's byte must stay on the line, and the delay is slept as
  // exactly 500 ms, not rounded to ticks.
  CallerSends("x");
  EXPECT_FALSE(rt->input.PollInput());
  rt->input.DoorDelay(500);
  EXPECT_EQ(clock.sleptMs, 500);
  console.Type("k");
  EXPECT_TRUE(rt->input.PollInput());
  EXPECT_EQ(rt->input.GetKey(), 'k');
  EXPECT_EQ(line.received.size(), 1u);
}

TEST_F(Input, CallerKeysAreTranslated) {
  // Control keys and known sequences become a zero and a scan code. A sequence the poll does not
  // know, such as Esc [ Z, is queued byte for byte, and a zero with nothing behind it is dropped.
  struct Case {
    std::string in;
    std::string queued;
  } cases[] = {
      {"a", "a"},
      {"\x01", std::string("\0s", 2)},
      {"\x03", std::string("\0Q", 2)},
      {"\x07", std::string("\0S", 2)},
      {"\x7f", std::string("\0S", 2)},
      {"\x16", std::string("\0R", 2)},
      {"\x1b[A", std::string("\0H", 2)},
      {"\x1b[K", std::string("\0O", 2)},
      {"\x1b[Z", "\x1b[Z"},
      {"\x1bx", "\x1bx"},
      {"\x1b", "\x1b"},
      {std::string("\0;", 2), std::string("\0;", 2)},
      {std::string("\0", 1), ""},
  };
  for (const Case& c : cases) {
    Start();
    // The cases share one runtime, so keys left from the case before would be taken for this
    // one's.
    rt->input.remoteKeys.clear();
    CallerSends(c.in);
    rt->input.PollInput();
    EXPECT_EQ(rt->input.remoteKeys, c.queued) << "caller sent " << c.in.size() << " bytes";
    EXPECT_TRUE(line.received.empty());
  }
}

TEST_F(Input, CallerKeysNeverRunHotKeys) {
  Start();
  int runs = 0;
  // Slot 72 is the scan code of Up, the same 'H' that the caller's Esc [ A turns into. The pair
  // must reach the door as a key and leave the slot alone.
  rt->hooks.hotKeys[72] = [&] { ++runs; };
  CallerSends("\x1b[A");
  EXPECT_EQ(ReadKeys(2), std::string("\0H", 2));
  EXPECT_EQ(runs, 0);
}

TEST_F(Input, LocalKeysComeFirstButNeverSplitACallerKey) {
  Start();
  CallerSends("r");
  rt->input.PollInput();  // the caller's key is queued
  console.Type("L");
  EXPECT_EQ(rt->input.GetKey(), 'L');
  EXPECT_TRUE(rt->input.lastKeyLocal);
  EXPECT_EQ(rt->input.GetKey(), 'r');
  CallerSends(std::string("\0H", 2));
  rt->input.PollInput();
  // Only the zero of the pair is read here. If the local 'M' came next, the door would take zero
  // and 'M' for the Right arrow.
  EXPECT_EQ(rt->input.GetKey(), '\0');
  console.Type("M");  // typed while the caller's key is half read
  EXPECT_EQ(rt->input.GetKey(), 'H');
  EXPECT_FALSE(rt->input.lastKeyLocal);
  EXPECT_EQ(rt->input.GetKey(), 'M');
}

TEST_F(Input, FunctionKeysShowPagesAndAreNotQueued) {
  Start(false);
  int f8 = 0;
  rt->hooks.hotKeys[66] = [&] { ++f8; };
  // The page is the scan code less 58: ';' is 59 and gives page 1, 'B' is 66 and gives page 8.
  console.Type(std::string("\0;", 2));  // F1
  EXPECT_FALSE(rt->input.PollInput());
  EXPECT_EQ(rt->exitInfo.record.StatusPage(), 1);
  console.Type(std::string("\0B", 2));  // F8, with a procedure in its slot
  EXPECT_FALSE(rt->input.PollInput());
  EXPECT_EQ(f8, 1);
  EXPECT_EQ(rt->exitInfo.record.StatusPage(), 8);
  // With the status line frozen F10 must not turn the page, so 8 stays.
  rt->status.statusLineFrozen = true;
  console.Type(std::string("\0D", 2));  // F10
  rt->input.PollInput();
  EXPECT_EQ(rt->exitInfo.record.StatusPage(), 8);
}

TEST_F(Input, HotKeyTypedDuringAHotKeyIsQueued) {
  Start(false);
  int inner = 0;
  rt->hooks.hotKeys[49] = [&] { ++inner; };
  // The handler polls while it is still running. The inner key must neither run its own handler
  // nor get lost: it waits in localKeys, and hot keys are armed again once the outer one is done.
  rt->hooks.hotKeys[24] = [&] {
    console.Type(std::string("\0\x31", 2));  // Alt-N while Alt-O runs
    rt->input.PollInput();
  };
  console.Type(std::string("\0\x18", 2));
  rt->input.PollInput();
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(rt->input.localKeys, std::string("\0\x31", 2));
  EXPECT_TRUE(rt->input.hotKeysArmed);
}

TEST_F(Input, QuitHotKeyEndsTheDoorNormally) {
  WriteNode();
  console.Type(std::string("\0\x10", 2));
  EXPECT_EQ(RunSession([&] {
              rt->input.DoorDelay(1000);
              // Reached only if the delay returns, which it must not once Alt-Q has been seen.
              FAIL() << "Alt-Q must end the program";
            }),
            0);
}

TEST_F(Input, InactivityHookDecidesTheDisconnect) {
  WriteNode();
  clock.SetTime(14, 7, 9);
  std::vector<uint16_t> asked;
  EXPECT_EQ(RunSession([&] {
              rt->flags.localMode = false;
              rt->port.SetComPort(0);
              line.Init(0);
              // False at the first minute keeps the caller on, true at the second disconnects. The
              // loop below could run for 400 seconds, so a list that stops at 2 shows that the
              // hook's answer ended the door.
              rt->hooks.inactivityHook = [&](uint16_t minutes) {
                asked.push_back(minutes);
                return minutes >= 2;
              };
              for (int i = 0; i < 400; ++i) rt->input.DoorDelay(1000);
            }),
            0);
  EXPECT_EQ(asked, (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(LineCalls("SetDtr 0"), 1);
  EXPECT_NE(node.ReadFile("RA1.LOG").find("RA01 Keyboard inactivity timeout. User disconnected."),
            std::string::npos);
}

TEST_F(Input, AWaitingKeyStopsTheIdleCount) {
  Start(false);
  int calls = 0;
  // Counts the call and answers false, so that the hook itself never ends the session.
  rt->hooks.inactivityHook = [&](uint16_t) { return ++calls, false; };
  console.Type("x");  // never read by the door
  // Ninety seconds are more than the one minute after which the hook would first be asked.
  for (int i = 0; i < 90; ++i) rt->input.DoorDelay(1000);
  EXPECT_EQ(calls, 0);
}

TEST_F(Input, PauseKeyWaitsForAnyKey) {
  Start(false);
  rt->input.pauseKeys = "p";
  console.Type("p");
  clock.onWait = [&] {
    // The key arrives from inside the poll, at its third wait. Both bytes of it must be swallowed,
    // or an 'H' would be left in the queue as typed text.
    if (clock.waits == 3) console.Type(std::string("\0H", 2));
  };
  rt->input.PollInput();
  EXPECT_TRUE(rt->input.localKeys.empty());
  EXPECT_EQ(rt->input.pauseKeys, "p");
}

}  // namespace
}  // namespace moki::testing
