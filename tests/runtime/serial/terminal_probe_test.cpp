// The question put to a caller's terminal: each answer and what it makes
// the session's emulation, silence given up on the runtime's clock, and
// when session start asks.
#include "runtime/serial/terminal_probe.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "fakes/node_fixture.h"

namespace moki {
namespace {

using testing::FakePlatform;

class TerminalProbeTest : public ::testing::Test {
 protected:
  // Without an opened port there is no carrier, and Detect would take that for a hang-up.
  TerminalProbeTest() {
    port.SetComPort(0);
    port.FossilInit([](std::string_view) {});
  }
  FakePlatform fake;
  SessionFlags flags;
  DoorHooks hooks;
  NoSignals noSignals;
  FossilPort port{fake.line, fake.clock, flags, hooks, noSignals};
  std::vector<std::string> logged;
  TerminalProbe probe{port, fake.clock,
                      [this](std::string_view text) { logged.emplace_back(text); }};
};

// The request returns to column 1, sends the AVATAR command for one step right and asks for the
// cursor position, so the column tells the terminals apart: 1 means the command did nothing, 2
// that it was obeyed, 3 that its two bytes were printed. The spaces between the last two returns
// wipe such glyphs.
TEST_F(TerminalProbeTest, TheAnswerDecides) {
  struct {
    std::optional<CursorPosition> answer;
    CallerTerminal expected;
    bool ansi, avatar;
    std::string log;
  } const cases[] = {
      {CursorPosition{5, 1}, CallerTerminal::kAnsi, true, false,
       "Caller's terminal: ANSI (it answered the cursor-position request)"},
      {CursorPosition{5, 2}, CallerTerminal::kAvatar, true, true,
       "Caller's terminal: AVATAR (it answered, and moved on an AVATAR command)"},
      // The AVATAR command shown as two glyphs: ANSI, the glyphs wiped.
      {CursorPosition{5, 3}, CallerTerminal::kAnsi, true, false,
       "Caller's terminal: ANSI (it answered the cursor-position request)"},
      {std::nullopt, CallerTerminal::kPlain, false, false,
       "Caller's terminal: plain (no answer to the cursor-position request)"},
  };
  for (const auto& c : cases) {
    fake.line.transmitted.clear();
    fake.line.watching = false;
    fake.line.cursorReport.reset();
    logged.clear();
    const int64_t start = fake.clock.msSinceMidnight;
    // The report arrives while the probe waits, not before the question is sent; in the last row
    // it stays empty.
    fake.clock.onWait = [&] { fake.line.cursorReport = c.answer; };
    const CallerTerminal found = probe.Detect();
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(fake.line.transmitted, "\r\x16\x06\x1b[6n\r      \r");
    EXPECT_EQ(logged, std::vector{c.log});
    // Fresh flags for each row, so a value left by the row before cannot pass for one that Apply
    // set.
    SessionFlags set;
    TerminalProbe::Apply(found, set);
    EXPECT_EQ(set.ansiCaller, c.ansi);
    EXPECT_EQ(set.avatarCaller, c.avatar);
    // Silence is given up after half a second of the clock, not before.
    if (!c.answer) {
      EXPECT_EQ(fake.clock.msSinceMidnight - start, TerminalProbe::kAnswerMs);
    }
  }
  // The line's log is kept through the loop, so one such entry from whichever row is enough.
  EXPECT_NE(std::find(fake.line.log->begin(), fake.line.log->end(),
                      "WatchCursorReport " + std::to_string(TerminalProbe::kLateAnswerMs)),
            fake.line.log->end());
}

TEST_F(TerminalProbeTest, AHangUpEndsTheWait) {
  fake.line.carrier = false;
  const int64_t start = fake.clock.msSinceMidnight;
  EXPECT_EQ(probe.Detect(), CallerTerminal::kPlain);
  // With the carrier gone the clock must not move at all: the wait ends at once instead of running
  // its kAnswerMs.
  EXPECT_EQ(fake.clock.msSinceMidnight, start);
}

class TerminalAtStart : public testing::NodeFixture {
 protected:
  // A remote caller the BBS gave as plain, or as ANSI.
  void WriteCaller(bool ansi) {
    testing::Bytes info = ExitInfo();
    info.U16(0, 2400).U8(675, ansi ? 0x08 : 0x00);
    WriteNode(Config(), info);
    node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  }
  // Matches log entries by their beginning, since the time that follows in the entry does not
  // matter here.
  int Watches() const {
    return static_cast<int>(std::count_if(line.log->begin(), line.log->end(), [](const auto& e) {
      return e.rfind("WatchCursorReport", 0) == 0;
    }));
  }
};

TEST_F(TerminalAtStart, AskedOnlyWhenTheOptionIsOnAndTheBbsSaidPlain) {
  struct {
    bool option, ansiByBbs;
    int asked;
    bool ansiAfter;
  } const cases[] = {
      {false, false, 0, false},
      {true, false, 1, true},
      {true, true, 0, true},
  };
  for (const auto& c : cases) {
    // Each row gets a new runtime, so the option has to be set after this line and before
    // RunSession.
    rt = std::make_unique<Runtime>(platform);
    line.log->clear();
    line.watching = false;
    // The answer lies ready and gives column 1, so a caller who is asked becomes ANSI; with the
    // option off the same answer changes nothing.
    line.cursorReport = CursorPosition{1, 1};
    WriteCaller(c.ansiByBbs);
    rt->terminalProbe.atSessionStart = c.option;
    RunSession([&] {
      EXPECT_EQ(Watches(), c.asked) << c.option << c.ansiByBbs;
      EXPECT_EQ(rt->flags.ansiCaller, c.ansiAfter) << c.option << c.ansiByBbs;
    });
  }
}

}  // namespace
}  // namespace moki
