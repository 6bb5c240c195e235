// The sysop's default hot keys and the default time and inactivity hooks.
#include "runtime/input/hot_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/status/sysop_fixture.h"
#include "support/text.h"

namespace moki::testing {
namespace {

// Keys typed on the fake console reach the default hot keys through PollInput, and the tests look
// at what each key changed: the exit record, the status rows 23 and 24, the files in the node and
// the bytes sent to the caller. A prompt runs inside the poll that found its key, so its answer
// must already be typed or come from clock.onWait. A key that ends the call does so by throwing
// ProgramEnd out of the poll.
class HotKey : public SysopFixture {
 protected:
  // A LIMITS.RA of two levels: 20 (45 minutes a day) and 100 (90).
  void WriteLimits() {
    // One 80-byte record per level, with the security at offset 0 and the minutes at offset 2. A
    // security between levels takes the nearest one below, so 7000 gets the 90 minutes of level
    // 100; below level 20 the caller is left 1 minute.
    Bytes level20(80), level100(80);
    level20.U16(0, 20).U16(2, 45);
    level100.U16(0, 100).U16(2, 90);
    node.WriteFile("LIMITS.RA", level20.data + level100.data);
  }
  // Queues the hot key and its answer before the single poll, because the prompt reads the answer
  // before PollInput returns.
  void Press(uint8_t scan, std::string_view then = "") {
    TypeScan(scan);
    console.Type(then);
    rt->input.PollInput();
  }
};

TEST_F(HotKey, SecurityPromptTakesDigitsOnly) {
  struct Case {
    std::string keys;
    uint16_t security;
    // The prompt opens with the current level, 100. In "25\b0" the 2 replaces it, 5 makes 25,
    // backspace leaves 2 and 0 makes 20. In "\b\b9" the backspaces come first and edit the level
    // shown: 10, 1, then 19.
    uint16_t timeLeft;  // from LIMITS.RA when the level is set
  } cases[] = {
      {"\r", 100, 90},                   // set again: its limits apply anew
      {"25\b0\r", 20, 45},               // the first digit replaces the level shown
      {"\x1b", 100, 30},                 // nothing changes
      {"5\x1b", 100, 30},                //
      {"70000\r", 7000, 90},             // a digit past 65535 is ignored
      {"ab1c2\r", 12, 1},                // letters are ignored; below every level
      {"1234567890\r", 12345, 90},       // ten digits stop at what fits
      {"\b\b9\r", 19, 1},                // backspace first extends the shown level
      {std::string("\0H5\r", 4), 5, 1},  // an extended key is one ignored key
  };
  WriteLimits();
  for (const Case& c : cases) {
    // Starts afresh for each case, so every prompt opens at level 100 with 30 minutes left.
    Start();
    Press(scan::kAltS, c.keys);
    EXPECT_EQ(rt->exitInfo.record.Security(), c.security) << c.keys;
    EXPECT_EQ(rt->exitInfo.record.TimeLeft(), c.timeLeft) << c.keys;
    EXPECT_TRUE(console.keys.empty());
    EXPECT_EQ(RowText(23).substr(0, 10), "Ann Caller") << "page redrawn";
    EXPECT_TRUE(line.transmitted.empty());
  }
}

TEST_F(HotKey, SecurityPromptShowsOnTheStatusRows) {
  Start();
  std::vector<std::string> rows;
  // Runs whenever the prompt waits with no key typed. The first wait records the opening text and
  // types a digit, the second records the change and types Esc, without which the prompt would go
  // on waiting.
  clock.onWait = [&] {
    rows.push_back(RowText(23));
    console.Type(rows.size() == 1 ? "4" : "\x1b");
  };
  Press(scan::kAltS);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], PadRightSpaces("Enter new security: 100_", 80));
  EXPECT_EQ(rows[1], PadRightSpaces("Enter new security: 4_", 80));
  EXPECT_EQ(AttrAt(0, 23), kStatusColour);
}

TEST_F(HotKey, PagingChoiceGoesToPageStat) {
  struct Case {
    std::string keys;
    const char* file;  // nullptr: none written
  } cases[] = {{"xo", "2\r\n"}, {"N", "3\r\n"}, {"h", "1\r\n"}, {"\x1b", nullptr}};
  for (const Case& c : cases) {
    // The old content shows whether the file was touched: Esc must leave the 9. In "xo" the x is
    // no choice and is passed over.
    node.WriteFile("PageStat.RA", "9\r\n");
    Start();
    Press(scan::kAltO, c.keys);
    EXPECT_EQ(node.ReadFile("PageStat.RA"), c.file ? c.file : "9\r\n") << c.keys;
    EXPECT_EQ(RowText(23).substr(0, 10), "Ann Caller");
  }
  Start();
  Press(scan::kAltO, "o");
  EXPECT_NE(RowText(23).find("[PAGE OFF]"), std::string::npos);
  Press(scan::kAltO, "n");
  EXPECT_NE(RowText(23).find("[PAGE ON]"), std::string::npos);
}

TEST_F(HotKey, FrozenStatusLineKeepsThePromptsAway) {
  Start();
  rt->status.statusLineFrozen = true;
  // No answer is typed, so a prompt that opened in spite of the freeze would wait for one.
  Press(scan::kAltS);
  Press(scan::kAltO);
  EXPECT_EQ(RowText(23).substr(0, 10), "Ann Caller");
  // Sysop-next and the time keys still act, without a redraw.
  rt->localScreen.VideoWriteAt(0, 23, "#");
  Press(scan::kAltN);
  Press(scan::kUp);
  EXPECT_EQ(rt->exitInfo.record.U8(ExitInfoRecord::kSysopNext), 1);
  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 31);
  EXPECT_EQ(RowText(23)[0], '#');
}

TEST_F(HotKey, SysopNextToggles) {
  // Starts on page 3 to show that the key also switches to page 1, where the mark appears.
  Start(false, 3);
  Press(scan::kAltN);
  EXPECT_EQ(rt->exitInfo.record.StatusPage(), 1);
  EXPECT_EQ(RowText(24).substr(38, 4), "[SN]");
  Press(scan::kAltN);
  EXPECT_EQ(rt->exitInfo.record.U8(ExitInfoRecord::kSysopNext), 0);
  EXPECT_EQ(RowText(24).substr(38, 4), "    ");
}

TEST_F(HotKey, UpThenDownLeaveTheTimeButWarnOnce) {
  Start(false, 2);
  std::vector<uint16_t> warned;
  rt->hooks.timeHook = [&](uint16_t left) { warned.push_back(left); };
  // At about 18.2 ticks a second, 500 ticks are less than half a minute, so no minute passes by
  // itself. The hook hears only of Down's new value, 30, not of Up's 31, and time taken away by
  // the sysop is not counted as used.
  AdvanceTicks(500);  // ticks toward the next minute, dropped by Down
  Press(scan::kUp);
  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 31);
  EXPECT_EQ(rt->exitInfo.record.StatusPage(), 1);
  Press(scan::kDown);
  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 30);
  EXPECT_EQ(rt->exitInfo.record.TimeUsedToday(), 0);
  EXPECT_EQ(warned, (std::vector<uint16_t>{30}));
  EXPECT_EQ(rt->sessionClock.limitTicks, 0);
  EXPECT_EQ(RowText(24).substr(22, 8), "30 mins ");
}

TEST_F(HotKey, DownOnTheLastMinuteEndsTheCall) {
  Start();
  rt->exitInfo.record.SetTimeLeft(1);
  TypeScan(scan::kDown);
  EXPECT_THROW(rt->input.PollInput(), ProgramEnd);
  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 0);
  EXPECT_NE(RowText(24).find("mins"), std::string::npos);
}

TEST_F(HotKey, LockOutTakesEverythingAndHangsUp) {
  Bytes info = ExitInfo();
  info.U16(ExitInfoRecord::kBaudRate, 38400).U16(ExitInfoRecord::kSecurity, 100);
  info.U8(ExitInfoRecord::kStatusPage, 1).U8(ExitInfoRecord::kAttributes1, 0x08);
  WriteNode(SysopConfig(), info);
  node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nAnn\r\n");
  // Typed before the session starts; the poll inside DoorDelay finds it, and that delay must never
  // return.
  TypeScan(scan::kAltL);
  EXPECT_EQ(RunSession([&] {
              rt->input.DoorDelay(1000);
              ADD_FAILURE() << "the lock-out ends the call";
            }),
            0);
  EXPECT_NE(line.transmitted.find(
                "Sorry, but your access to this system has been suspended by the sysop.\r\n"),
            std::string::npos);
  EXPECT_NE(node.ReadFile("RA1.LOG").find("User disconnected after lockout message."),
            std::string::npos);
  EXPECT_EQ(LineCalls("PurgeOutput"), 1);
  EXPECT_GE(LineCalls("SetDtr 0"), 1);
  Bytes back(2363);
  // Reads the record back from the file, so the checks cover what was saved at the end and not
  // just what the runtime held in memory.
  back.data = node.ReadFile("EXITINFO.BBS");
  ExitInfoRecord r;
  std::copy(back.data.begin(), back.data.begin() + 2363, r.bytes.begin());
  EXPECT_EQ(r.Security(), 0);
  EXPECT_EQ(r.TimeLeft(), 0);
  EXPECT_EQ(r.TimeUsedToday(), 30);
}

TEST_F(HotKey, LineNoiseIsFiftyOneCharactersOnBothScreens) {
  Start(true);
  rt->config.configRecord.SetU8(ConfigRecord::kControlXEnabled, 1);
  // Excluded values (^X among them), big ones that draw again, small ones
  // that count; then a printable one after three big draws, for the rest.
  const uint8_t draws[] = {1,  6,  11,  12,  17, 19, 22,  23,  24, 25,
                           26, 96, 200, 100, 0,  27, 200, 201, 96};
  std::size_t next = 0;
  rt->sysopKeys.randomByte = [&]() -> uint8_t {
    if (next < std::size(draws)) return draws[next++];
    // Past the list every third draw is 'Z' and the others are 200. A run of "ZZZ" on the screen
    // thus shows that the rejected draws left nothing between the characters.
    return (next++ - std::size(draws)) % 3 == 2 ? 'Z' : 200;
  };
  Press(scan::kAltG);
  ASSERT_EQ(line.transmitted.size(), 51u);
  EXPECT_EQ(line.transmitted.find_first_of(
                std::string("\x01\x06\x0b\x0c\x11\x13\x16\x17\x18\x19\x1a\x60")),
            std::string::npos);
  EXPECT_NE(line.transmitted.find('\0'), std::string::npos);
  // Rows 0 to 22 only; the two below them hold the status lines.
  std::string screen;
  for (int row = 0; row < 23; ++row) screen += RowText(row);
  EXPECT_NE(screen.find("ZZZ"), std::string::npos) << "the sysop sees the noise too";
}

TEST_F(HotKey, HangUpDropsTheLineOrEndsALocalCall) {
  Start(true);
  Press(scan::kAltH);
  EXPECT_EQ(LineCalls("SetDtr 0"), 1);
  // On a remote call the key only drops DTR. The end comes from a later poll that finds the
  // carrier gone, so the test takes it away by hand; a local call has no line and ends in the same
  // poll.
  line.carrier = false;
  EXPECT_THROW(rt->input.PollInput(), ProgramEnd);
  EXPECT_NE(node.ReadFile("RA1.LOG").find("Carrier lost."), std::string::npos);
  Start(false);
  TypeScan(scan::kAltH);
  EXPECT_THROW(rt->input.PollInput(), ProgramEnd);
}

TEST_F(HotKey, WarningTexts) {
  Start(true);
  struct Case {
    uint16_t minutes;
    std::string sent;
  } cases[] = {
      {4, ""},
      {3, "WARNING -- Time remaining: 3 minutes!\a\r\n"},
      {1, "WARNING -- Time remaining: 1 minutes!\a\r\n"},
      {0, "Sorry, daily time limit exceeded -- call back tomorrow.\r\n"},
  };
  for (const Case& c : cases) {
    line.transmitted.clear();
    rt->sysopKeys.TimeWarning(c.minutes);
    // The warning may still be queued, so it is pushed out before the comparison.
    rt->port.Flush();
    EXPECT_EQ(line.transmitted, c.sent) << c.minutes;
  }
  line.transmitted.clear();
  // Two idle minutes pass silently, three send the warning, and four send the farewell and return
  // true, the answer that asks for the disconnect.
  EXPECT_FALSE(rt->sysopKeys.InactivityWarning(2));
  EXPECT_FALSE(rt->sysopKeys.InactivityWarning(3));
  EXPECT_TRUE(rt->sysopKeys.InactivityWarning(4));
  EXPECT_EQ(line.transmitted,
            "You are about to be disconnected for inactivity!\a\r\n"
            "* User Inactivity Timeout, Disconnecting *\a\r\n");
}

}  // namespace
}  // namespace moki::testing
