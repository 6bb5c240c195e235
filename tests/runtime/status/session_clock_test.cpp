// The session clock: minutes charged, the time limit's texts and end, the
// carrier watch, the live status fields, and the idle wait giving the same
// results as a poll at every tick.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/status/sysop_fixture.h"

namespace moki::testing {
namespace {

// Drives the session clock by moving a fake clock and then letting the session take a step,
// directly or through a poll, a delay or a key wait. Elapsed ticks feed two separate counts, one
// for the caller's minutes and one for idleness, and the hooks record when each of them fires.
// Tests that let the call end normally use RunSession and read EXITINFO.BBS afterwards, while the
// others expect ProgramEnd to be thrown.
class Clocked : public SysopFixture {
 protected:
  std::vector<uint16_t> hooked;
  void RecordTimeHook() {
    rt->hooks.timeHook = [this](uint16_t left) { hooked.push_back(left); };
  }
  // A node whose caller is on COM1 at 38400 bps, with this session record.
  void WriteRemoteNode(Bytes info) {
    // The record is passed by value, so setting the baud rate leaves the test's own copy alone. It
    // overrides any rate the test put there.
    info.U16(ExitInfoRecord::kBaudRate, 38400);
    WriteNode(SysopConfig(), info);
    node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nAnn\r\n");
  }
};

TEST_F(Clocked, AMinuteIsChargedAtExactly1092Ticks) {
  Start();
  RecordTimeHook();
  // 60 seconds at about 18.2 ticks a second make 1092. One tick short charges nothing, and the
  // next one takes a minute and calls the hook with the minutes that remain.
  AdvanceTicks(1091);
  rt->sessionClock.ClockStep();
  EXPECT_TRUE(hooked.empty());
  AdvanceTicks(1);
  rt->sessionClock.ClockStep();
  EXPECT_EQ(hooked, (std::vector<uint16_t>{29}));
  EXPECT_EQ(rt->exitInfo.record.TimeUsedToday(), 1);
  // The blanks behind "mins" cover what a longer number would have left on the row.
  EXPECT_EQ(RowText(24).substr(16, 16), "Time: 29 mins   ");
}

TEST_F(Clocked, ALongPauseChargesEveryMinute) {
  Start();
  RecordTimeHook();
  rt->localScreen.VideoWriteAt(0, 23, "#");
  // One step has to charge all five minutes, calling the hook for each, and carry the 10 spare
  // ticks over to the next minute.
  AdvanceTicks(5 * 1092 + 10);
  rt->sessionClock.ClockStep();
  EXPECT_EQ(hooked, (std::vector<uint16_t>{29, 28, 27, 26, 25}));
  EXPECT_EQ(RowText(23)[0], 'A') << "the page is redrawn";
  EXPECT_EQ(rt->sessionClock.limitTicks, 10);
}

TEST_F(Clocked, MidnightIsChargedToNobody) {
  Start();
  clock.SetTime(23, 59, 59);
  rt->sessionClock.ClockStep();
  // The tick count starts again at midnight, so the difference to the last step is negative. That
  // step adds nothing to either count and only takes the new time as its base, from which the next
  // three ticks count as usual.
  const uint16_t idle = rt->sessionClock.idleTicks, limit = rt->sessionClock.limitTicks;
  clock.SetTime(0, 0, 2);
  rt->sessionClock.ClockStep();
  EXPECT_EQ(rt->sessionClock.idleTicks, idle);
  EXPECT_EQ(rt->sessionClock.limitTicks, limit);
  AdvanceTicks(3);
  rt->sessionClock.ClockStep();
  EXPECT_EQ(rt->sessionClock.limitTicks, limit + 3);
}

TEST_F(Clocked, FrozenTimeAndIdleWatchOffStopTheirCounts) {
  Start();
  rt->sessionClock.timeFrozen = true;
  rt->sessionClock.idleWatchOn = false;
  int idleCalls = 0;
  // The comma expression counts the call and then returns false, which lets the session go on.
  rt->hooks.inactivityHook = [&](uint16_t) { return ++idleCalls, false; };
  // Ten delays of a minute each would charge ten minutes and pass the idle limit repeatedly if
  // either count were running.
  for (int i = 0; i < 10; ++i) rt->input.DoorDelay(60000);
  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 30);
  EXPECT_EQ(idleCalls, 0);
}

TEST_F(Clocked, TimeRunningOutWarnsThenEndsTheCall) {
  Bytes info = ExitInfo();
  // Four minutes are enough for a warning at 3, 2 and 1 before the end at 0.
  info.U16(ExitInfoRecord::kTimeLeft, 4).U8(ExitInfoRecord::kStatusPage, 1);
  WriteRemoteNode(info);
  EXPECT_EQ(RunSession([&] {
              for (;;) rt->input.DoorDelay(30000);
            }),
            0);
  const std::string sent = line.transmitted;
  std::size_t at = 0;
  for (const char* text : {"WARNING -- Time remaining: 3 minutes!\a\r\n",
                           "WARNING -- Time remaining: 2 minutes!\a\r\n",
                           "WARNING -- Time remaining: 1 minutes!\a\r\n",
                           "Sorry, daily time limit exceeded -- call back tomorrow.\r\n"}) {
    // Each search starts where the previous text was found, so the texts must appear in this
    // order. Once one is missing, at is npos and the later ones fail as well.
    at = sent.find(text, at);
    EXPECT_NE(at, std::string::npos) << text;
  }
  const std::string back = node.ReadFile("EXITINFO.BBS");
  EXPECT_EQ(back[ExitInfoRecord::kTimeLeft], 0);
  EXPECT_EQ(back[ExitInfoRecord::kTimeUsedToday], 4);
}

// A door held minutes past its end (a stopped process, a long blocking
// call): the end text's own write must not charge another minute below 0.
TEST_F(Clocked, ADoorHeldPastItsEndHandsBackNoTimeLeft) {
  Bytes info = ExitInfo();
  info.U16(ExitInfoRecord::kTimeLeft, 1).U16(ExitInfoRecord::kTimeUsedToday, 20);
  WriteRemoteNode(info);
  EXPECT_EQ(RunSession([&] {
              // Five minutes pass in one go with only one left. The first is charged, giving 0
              // left and 21 used, and the other four are dropped.
              AdvanceTicks(5 * 1092);
              rt->input.PollInput();
            }),
            0);
  const std::string back = node.ReadFile("EXITINFO.BBS");
  ExitInfoRecord r;
  std::copy_n(back.begin(), r.bytes.size(), r.bytes.begin());
  EXPECT_EQ(r.TimeLeft(), 0);
  EXPECT_EQ(r.TimeUsedToday(), 21) << "the minutes after the end are nobody's";
  const std::string sorry = "Sorry, daily time limit exceeded";
  const std::size_t first = line.transmitted.find(sorry);
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(line.transmitted.find(sorry, first + 1), std::string::npos) << "told once";
}

TEST_F(Clocked, CarrierLossEndsAtOnceWithItsLogLine) {
  Start(true);
  line.carrier = false;
  // No RunSession catches the end here, so the exception itself is visible. The log line has been
  // written by the time it arrives.
  EXPECT_THROW(rt->input.PollInput(), ProgramEnd);
  EXPECT_NE(node.ReadFile("RA1.LOG").find("Carrier lost."), std::string::npos);
}

TEST_F(Clocked, AdjustTimeRewritesTheMinutesEachStep) {
  Start();
  RecordTimeHook();
  rt->sessionClock.AdjustTime(3);
  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 33);
  // Time used moves against time left, so a gift of three minutes makes it negative. An adjustment
  // does not call the time hook, since no minute has passed.
  EXPECT_EQ(rt->exitInfo.record.TimeUsedToday(), -3);
  EXPECT_EQ(RowText(24).substr(22, 10), "33 mins   ");
  EXPECT_TRUE(hooked.empty());
  // Taking more than is left stops at 0; the next minute ends the call.
  rt->sessionClock.AdjustTime(-34);
  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 0);
  // Only the 33 minutes that were left are taken, not 34: -3 + 33 gives 30. The minute that ends
  // the call then changes neither number.
  EXPECT_EQ(rt->exitInfo.record.TimeUsedToday(), 30);
  AdvanceTicks(1092);
  EXPECT_THROW(rt->sessionClock.ClockStep(), ProgramEnd);
  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 0);
  EXPECT_EQ(rt->exitInfo.record.TimeUsedToday(), 30);
}

TEST_F(Clocked, ThePageFourClockFollowsTheMinute) {
  clock.SetTime(9, 0, 0);
  Start(false, 4);
  EXPECT_EQ(RowText(23).substr(67, 12), "[Time:09:00]");
  // 59 seconds later the minute is still 09:00, so the field stays. It changes with the clock's
  // minute, not after 60 seconds of session time.
  clock.SetTime(9, 0, 59);
  rt->sessionClock.ClockStep();
  EXPECT_EQ(RowText(23).substr(67, 12), "[Time:09:00]");
  clock.SetTime(9, 1, 1);
  rt->sessionClock.ClockStep();
  EXPECT_EQ(RowText(23).substr(67, 12), "[Time:09:01]");
  EXPECT_EQ(AttrAt(67, 23), kStatusColour);
}

TEST_F(Clocked, TheChatMarkerComesAndGoesWithTheRequest) {
  Start();
  rt->exitInfo.record.SetU8(ExitInfoRecord::kWantsChat, 1);
  rt->sessionClock.ClockStep();
  EXPECT_EQ(RowText(24).substr(56, 12), "[WANTS CHAT]");
  EXPECT_EQ(AttrAt(56, 24), kWantsChatColour);
  rt->exitInfo.record.SetU8(ExitInfoRecord::kWantsChat, 0);
  rt->sessionClock.ClockStep();
  // All 12 columns of the marker are blanked once the request is gone, without redrawing the page.
  EXPECT_EQ(RowText(24).substr(56, 12), std::string(12, ' '));
}

// The idle wait sleeps until the next moment something is due; what
// happens, and at which tick, is what a poll at every tick would give.
TEST_F(Clocked, AKeyWaitWakesOnlyWhenSomethingIsDue) {
  Start();
  const uint32_t start = clock.BiosTicks();
  std::vector<uint32_t> minuteTicks, idleTicks;
  rt->hooks.timeHook = [&](uint16_t) { minuteTicks.push_back(clock.BiosTicks() - start); };
  rt->hooks.inactivityHook = [&](uint16_t minutes) {
    idleTicks.push_back(clock.BiosTicks() - start);
    return minutes >= 3;
  };
  EXPECT_THROW(rt->input.GetKey(), ProgramEnd);
  EXPECT_EQ(minuteTicks, (std::vector<uint32_t>{1092, 2184, 3276}));
  // The idle count fires when it goes past 1092, one tick later than the charged minute, and then
  // starts from 0. The events thus fall on multiples of 1093 and drift away from the minutes.
  EXPECT_EQ(idleTicks, (std::vector<uint32_t>{1093, 2186, 3279}));
  // Six events fit into at most eight waits, where waking at each tick would take more than 3000.
  EXPECT_LE(clock.waits, 8);
}

TEST_F(Clocked, ADelayEndsOnItsTickAndAKeyWakesItAtOnce) {
  Start();
  const uint32_t start = clock.BiosTicks();
  rt->input.DoorDelay(30000);
  // Milliseconds become ticks of 55 ms rounded to the nearest: 30027 / 55 gives 545.
  EXPECT_EQ(clock.BiosTicks() - start, (30000u + 27) / 55);
  EXPECT_LE(clock.waits, 2);
  clock.waits = 0;
  clock.onWait = [&] {
    // The key arrives during the first wait. A wait count still at 1 afterwards shows that the key
    // ended it.
    if (clock.waits == 1) console.Type("k");
  };
  EXPECT_EQ(rt->input.GetKey(), 'k');
  EXPECT_EQ(clock.waits, 1);
}

}  // namespace
}  // namespace moki::testing
