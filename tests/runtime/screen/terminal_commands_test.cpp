// Terminal commands: what reaches the caller in each emulation, and the
// local screen beside it.
#include <gtest/gtest.h>

#include "runtime/screen/caller_fixture.h"

namespace moki::testing {
namespace {

using Terminal = CallerFixture;

TEST_F(Terminal, AnsiColourChangesSendOnlyTheDifference) {
  struct Case {
    uint8_t from, to;
    const char* sent;
  } cases[] = {
      {0x07, 0x0E, "\x1b[1;33m"}, {0x0E, 0x07, "\x1b[0m"},  {0x07, 0x1F, "\x1b[1;44m"},
      {0x1E, 0x03, "\x1b[0;36m"}, {0x07, 0x87, "\x1b[5m"},  {0x07, 0x07, ""},
      {0x8F, 0x0F, "\x1b[0;1m"},  {0x07, 0x47, "\x1b[41m"},
  };
  Connect(Emulation::kAnsi);
  for (const Case& c : cases) {
    rt->out.sentAttr = c.from;
    rt->localScreen.currentAttr = c.to;
    rt->term.SyncAttribute();
    EXPECT_EQ(TakeSent(), c.sent) << std::hex << int(c.from) << " to " << int(c.to);
    EXPECT_EQ(rt->out.sentAttr, c.to);
  }
}

TEST_F(Terminal, AvatarColourChanges) {
  Connect(Emulation::kAvatar);
  rt->term.SetForeground(0x17 & 0x0F);
  EXPECT_EQ(TakeSent(), "");                   // 7 on 0 is what the caller already has
  rt->term.SetForeground(0x97 >> 4 << 4 | 7);  // colour with high bits: blink
  EXPECT_EQ(TakeSent(), "\x16\x02");
  rt->term.SetForeground(7);
  EXPECT_EQ(TakeSent(), std::string("\x16\x01\x07", 3));
}

TEST_F(Terminal, PlainCallerGetsNoColourButLocalChanges) {
  Connect(Emulation::kPlain);
  rt->term.SetForeground(14);
  rt->term.SetBackground(1);
  EXPECT_EQ(TakeSent(), "");
  EXPECT_EQ(rt->localScreen.currentAttr, 0x1E);
  EXPECT_EQ(rt->out.sentAttr, 7);
}

TEST_F(Terminal, AnsiCursorMovesPickTheShortestForm) {
  struct Case {
    int fromX, fromY, toX, toY;
    const char* sent;
  } cases[] = {
      {1, 1, 1, 2, "\x1b[2H"},     {10, 5, 1, 1, "\x1b[H"},      {10, 5, 10, 9, "\x1b[4B"},
      {10, 5, 10, 2, "\x1b[3A"},   {10, 5, 15, 5, "\x1b[5C"},    {10, 5, 3, 5, "\x1b[7D"},
      {10, 5, 20, 1, "\x1b[;20H"}, {10, 5, 12, 7, "\x1b[7;12H"}, {10, 5, 10, 5, ""},
  };
  Connect(Emulation::kAnsi);
  for (const Case& c : cases) {
    Place(c.fromX, c.fromY);
    rt->term.MoveCursor(static_cast<uint8_t>(c.toX), static_cast<uint8_t>(c.toY));
    EXPECT_EQ(TakeSent(), c.sent) << c.fromX << "," << c.fromY << " to " << c.toX << "," << c.toY;
    EXPECT_EQ(rt->localScreen.WhereX(), c.toX);
    EXPECT_EQ(rt->localScreen.WhereY(), c.toY);
  }
}

TEST_F(Terminal, AvatarCursorMoves) {
  Connect(Emulation::kAvatar);
  Place(10, 5);
  rt->term.MoveCursor(10, 6);
  EXPECT_EQ(TakeSent(), "\x16\x04");
  Place(10, 5);
  rt->term.MoveCursor(12, 5);
  EXPECT_EQ(TakeSent(), "\x16\x08\x05\x0c");
}

TEST_F(Terminal, StatusLineKeepsTheCursorAboveIt) {
  Connect(Emulation::kAnsi);
  rt->exitInfo.record.SetStatusPage(1);
  rt->localScreen.SetWindowBottom(23);
  rt->term.MoveCursor(1, 25);
  EXPECT_EQ(rt->localScreen.WhereY(), 23);
  rt->exitInfo.record.SetStatusPage(10);
  rt->localScreen.SetWindowBottom(25);
  rt->term.MoveCursor(100, 200);
  EXPECT_EQ(TakeSent(), "\x1b[23H\x1b[25;80H");
}

TEST_F(Terminal, PlainCursorNeverMovesUp) {
  Connect(Emulation::kPlain);
  Place(10, 5);
  rt->term.MoveCursor(3, 2);
  EXPECT_EQ(TakeSent(), std::string(7, '\b'));
  Place(10, 5);
  rt->term.MoveCursor(12, 6);
  EXPECT_EQ(TakeSent(), "\r\n" + std::string(11, ' '));
  rt->term.MoveCursor(0, 6);  // column 0 cannot be reached: no endless loop
  EXPECT_EQ(rt->localScreen.WhereX(), 1);
}

TEST_F(Terminal, AnsiClearScreen) {
  Connect(Emulation::kAnsi);
  rt->localScreen.WriteText("junk");
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), ":\b \b\x1b[0;36m\x1b[2J\x1b[H");
  EXPECT_EQ(rt->localScreen.video.RowText(0), std::string(80, ' '));
  EXPECT_EQ(rt->localScreen.video.At(0, 0).attr, 3);
  EXPECT_EQ(rt->localScreen.WhereX(), 1);
  EXPECT_EQ(rt->out.sentAttr, 3);
}

TEST_F(Terminal, ClearToEolInEachEmulation) {
  struct Case {
    Emulation mode;
    std::string sent;
  } cases[] = {
      {Emulation::kAnsi, "\x1b[K"}, {Emulation::kAvatar, "\x16\x07"}, {Emulation::kPlain, "     "}};
  for (const Case& c : cases) {
    Connect(c.mode);
    Place(75, 3);
    rt->term.ClearToEol();
    EXPECT_EQ(TakeSent(), c.sent);
  }
}

TEST_F(Terminal, SendRepeatedUsesAvatarRepeatFromThree) {
  Connect(Emulation::kAvatar);
  rt->term.SendRepeated('-', 2);
  EXPECT_EQ(TakeSent(), "--");
  rt->term.SendRepeated('-', 40);
  EXPECT_EQ(TakeSent(), "\x19-\x28");
  rt->term.SendRepeated('-', 0);
  EXPECT_EQ(TakeSent(), "");
}

// A repeat is text: what it gives is never read as a code again, so a
// printable line cannot become ^X (a command) or ^K! (a file) or a fact.
TEST_F(Terminal, RepeatedCharactersAreTextNeverCodes) {
  rt->config.configRecord.SetU8(ConfigRecord::kControlXEnabled, 1);
  node.WriteFile("SECRET.ASC", "the secret\r\n");
  node.WriteFile("EXITINFO.BBS", ExitInfo().data);
  rt->exitInfo.exitInfoPath = Dir() + "EXITINFO.BBS";
  rt->flags.exitInfoLoaded = true;
  rt->kit.initialDirectory = Dir();
  // Each text starts with a grave accent, left out here.
  struct Case {
    Emulation mode;
    std::string code, sent;
  } cases[] = {
      {Emulation::kAnsi, "D24,1:/bin/prog X|", "\x18/bin/prog X|"},
      {Emulation::kPlain, "D24,2:/bin/prog X|", "\x18\x18/bin/prog X|"},
      {Emulation::kAnsi, "D11,1:!SECRET|", "\x0b!SECRET|"},
      {Emulation::kAvatar, "D11,1:!SECRET|", "\x0b!SECRET|"},
      {Emulation::kAnsi, "D6,1:A", std::string("\x06") + "A"},
      {Emulation::kAnsi, "D96,2:", "\x60\x60"},
      {Emulation::kAvatar, "D11,3:!SECRET|", "\x19\x0b\x03!SECRET|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Connect(c.mode);
    rt->term.ClearScreen();
    TakeSent();
    rt->out.Write(CodeTranslator::kGrave + c.code);
    EXPECT_EQ(TakeSent(), c.sent);
    EXPECT_TRUE(processes.runs.empty());
    EXPECT_EQ(Row(1).find("the secret"), std::string::npos);
  }
}

// For an AVATAR caller a repeated AVATAR lead byte goes as a repeat, which
// both ends show as a character, never as a raw byte that starts a command
// at the caller's end only.
TEST_F(Terminal, RepeatedAvatarLeadByteIsARepeatForAnAvatarCaller) {
  Connect(Emulation::kAvatar);
  Place(1, 1);
  rt->out.Write(
      "\x60"
      "D22,1:\x60"
      "D1,1:");
  EXPECT_EQ(TakeSent(), "\x19\x16\x01\x01");
  EXPECT_EQ(Row(1).substr(0, 2), "\x16\x01");
}

// A pattern begun inside a repeated pattern is dropped at both ends: its
// count of 1 reaches no code here (a ^A would wait for Enter) and no raw
// pattern command reaches the caller.
TEST_F(Terminal, PatternInsideAPatternActsAtNeitherEnd) {
  Connect(Emulation::kAvatar);
  Place(1, 1);
  console.Type("\r");
  rt->out.Write(
      "\x16\x19\x06"
      "a\x16\x19\x01x\x02\x02"
      "z");
  EXPECT_EQ(TakeSent(), "aaz");
  EXPECT_EQ(Row(1).substr(0, 4), "aaz ");
  EXPECT_EQ(console.keys.size() + rt->input.localKeys.size(), 1u);  // Enter not taken
}

// A repeated pattern is text at both ends, in the door's own output too:
// a grave code or a wait in it is shown as it is, never acted on, while an
// AVATAR colour in it still colours.
TEST_F(Terminal, PatternIsRepeatedAsTextNotAsCodes) {
  Connect(Emulation::kAvatar);
  Place(1, 1);
  const int64_t before = clock.msSinceMidnight;
  rt->out.Write("\x16\x19\x07\x60H:\x17\x16\x01\x0e\x02z");
  EXPECT_LT(clock.msSinceMidnight - before, 1000);
  EXPECT_EQ(TakeSent(), "\x60H:\x17\x16\x01\x0e\x60H:\x17\x16\x01\x0ez");
  EXPECT_EQ(Row(1).substr(0, 9), "\x60H:\x17\x60H:\x17z");
  EXPECT_EQ(rt->localScreen.currentAttr, 0x0e);
}

TEST_F(Terminal, InactiveCommandsActLocallyOnly) {
  Connect(Emulation::kAnsi);
  rt->port.remoteMuted = true;
  rt->term.SetForeground(14);
  rt->term.MoveCursor(5, 5);
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), "");
  EXPECT_EQ(rt->out.sentAttr, 7);
  rt->port.remoteMuted = false;
  rt->term.SetForeground(14);  // the colour built up meanwhile goes out now
  EXPECT_EQ(TakeSent(), "\x1b[1;33m");
}

}  // namespace
}  // namespace moki::testing
