// The AVATAR filter and the local ANSI interpreter: bytes in, bytes sent to
// the caller, local cells, cursor and colours out.
#include <gtest/gtest.h>

#include "runtime/screen/emulation_harness.h"

namespace moki::testing {
namespace {

using namespace std::string_literals;

struct Expect {
  const char* name;
  std::string bytes;
  std::string sent;         // "=" means: exactly the bytes written
  int column = 0, row = 0;  // 0: not checked
  int attr = -1, sentAttr = -1;
};

void Check(EmulationHarness& h, const Expect& e) {
  SCOPED_TRACE(e.name);
  h.Write(e.bytes);
  EXPECT_EQ(h.sent, e.sent == "=" ? e.bytes : e.sent);
  if (e.column) {
    EXPECT_EQ(h.console.WhereX(), e.column);
  }
  if (e.row) {
    EXPECT_EQ(h.console.WhereY(), e.row);
  }
  if (e.attr >= 0) {
    EXPECT_EQ(h.console.currentAttr, e.attr);
  }
  if (e.sentAttr >= 0) {
    EXPECT_EQ(h.sentAttr, e.sentAttr);
  }
}

// Each case starts on a fresh screen with the cursor at column 10, row 5.
void RunCases(std::initializer_list<Expect> cases) {
  for (const Expect& e : cases) {
    EmulationHarness h;
    h.console.GotoXY(10, 5);
    Check(h, e);
  }
}

TEST(AvatarFilter, CommandsActLocallyAndReachTheCallerWhole) {
  RunCases({
      {"colour", "\x16\x01\x1e"s, "=", 10, 5, 0x1E, 0x1E},
      {"colour drops blink", "\x16\x01\x9e"s, "=", 0, 0, 0x1E, 0x1E},
      {"blink", "\x16\x02"s, "=", 0, 0, 0x87, 0x87},
      {"up", "\x16\x03"s, "=", 10, 4},
      {"down", "\x16\x04"s, "=", 10, 6},
      {"left", "\x16\x05"s, "=", 9, 5},
      {"right", "\x16\x06"s, "=", 11, 5},
      {"goto row 3 column 7", "\x16\x08\x03\x07"s, "=", 7, 3},
      {"goto off the window stays", "\x16\x08\x1e\x07"s, "=", 10, 5},
      {"not a command: both bytes are text", "\x16Q"s, "=", 12, 5},
      {"not a command after ^V: a second ^V", "\x16\x16"s, "=", 12, 5},
      {"clear screen sends cyan first", "\x0c"s, "\x16\x01\x03\x0c"s, 1, 1, 3, 3},
      {"repeat draws locally, sends the command", "\x19*\x0a"s, "=", 20, 5},
      {"repeat of none", "\x19*\x00"s, "=", 10, 5},
      {"pattern is sent expanded",
       "\x16\x19\x02"
       "ab\x03"s,
       "ababab", 16, 5},
      // Given back as text it would be a command at an AVATAR caller's end
      // only; expanded, patterns of patterns multiply.
      {"a pattern inside a pattern is dropped at both ends",
       "\x16\x19\x06"
       "a\x16\x19\x01x\x02\x02"s,
       "aa", 12, 5},
      {"pattern repeated no times",
       "\x16\x19\x02"
       "ab\x00"s,
       "", 10, 5},
      // A pattern too long to hold whole would hold back all output; it
      // is dropped with its count, and what follows it is text again.
      {"pattern too long is dropped at both ends",
       "\x16\x19\xfc"s + std::string(252, 'p') + "\x05z", "z", 11, 5},
  });
}

TEST(AvatarFilter, CommandSplitAcrossWritesStillActs) {
  EmulationHarness h;
  h.Write("\x16");
  h.Write("\x08\x02");
  EXPECT_TRUE(h.avatar.Holding());
  EXPECT_EQ(h.sent, "");
  h.Write("\x03");
  EXPECT_EQ(h.sent, "\x16\x08\x02\x03");
  EXPECT_EQ(h.console.WhereX(), 3);
  EXPECT_EQ(h.console.WhereY(), 2);
}

TEST(AvatarFilter, AreaCommands) {
  EmulationHarness h;
  h.console.GotoXY(70, 24);
  h.Write("\x16\x0d\x1f#\x05\x14"s);  // fill 5 x 20 from (70, 24)
  for (int c = 70; c <= 80; ++c) EXPECT_EQ(h.At(c, 25).ch, '#') << c;
  EXPECT_EQ(h.At(69, 24).ch, ' ');
  EXPECT_EQ(h.At(70, 24).attr, 0x1F);
  EXPECT_EQ(h.sentAttr, 0x1F);
  EXPECT_EQ(h.console.WhereX(), 70);  // the cursor stays

  h.Write("\x16\x0c\x9e\x02\x03"s);  // clear 2 x 3: blink dropped
  EXPECT_EQ(h.At(70, 24).ch, ' ');
  EXPECT_EQ(h.At(72, 25).attr, 0x1E);
  EXPECT_EQ(h.At(73, 25).ch, '#');
  EXPECT_EQ(h.sentAttr, 0x1E);
}

TEST(AvatarFilter, ScrollAreaMovesOnlyItsRectangle) {
  EmulationHarness h;
  for (int r = 1; r <= 5; ++r) {
    h.console.GotoXY(1, r);
    h.console.WriteText(std::string(10, static_cast<char>('0' + r)));
  }
  h.console.GotoXY(40, 10);
  h.Write("\x16\x0a\x01\x02\x03\x04\x06"s);  // up 1: rows 2-4, columns 3-6
  EXPECT_EQ(h.Row(2).substr(0, 10), "2233332222");
  EXPECT_EQ(h.Row(3).substr(0, 10), "3344443333");
  EXPECT_EQ(h.Row(4).substr(0, 10), "44    4444");
  EXPECT_EQ(h.Row(5).substr(0, 10), "5555555555");
  EXPECT_EQ(h.console.WhereX(), 40);
  h.Write("\x16\x0b\x01\x00\x00\x02\x02"s);  // down 1: zero edges are 1
  EXPECT_EQ(h.Row(1).substr(0, 3), "  1");
  EXPECT_EQ(h.Row(2).substr(0, 3), "113");
  h.Write("\x16\x0a\x00\x01\x01\xff\xff"s);  // no lines: clears the window
  EXPECT_EQ(h.Row(3), std::string(80, ' '));
  h.Write("\x16\x0a\x01\x05\x01\x02\x50"s);  // top below bottom: nothing
  EXPECT_EQ(h.sent.size(), 28u);
}

TEST(AvatarFilter, InsertModePushesTheRowUntilAnotherCommand) {
  EmulationHarness h;
  h.console.WriteText("abcdefghij");
  h.console.GotoXY(3, 1);
  h.Write("\x16\x09X\r"s);
  EXPECT_EQ(h.Row(1).substr(0, 12), "abXcdefghij ");
  EXPECT_TRUE(h.avatar.insertMode);
  h.Write("\x16\x06Y"s);  // a cursor step ends insert mode
  EXPECT_FALSE(h.avatar.insertMode);
  EXPECT_EQ(h.Row(1).substr(0, 12), "aYXcdefghij ");
  h.console.GotoXY(1, 1);
  h.Write("\x16\x0e"s);  // delete at column 1
  EXPECT_EQ(h.Row(1).substr(0, 12), "YXcdefghij  ");
}

// While a status page is shown the window is 23 rows; nothing written may
// reach the two rows below it.
TEST(LocalEmulation, StatusRowsStayUntouched) {
  EmulationHarness h;
  for (int c = 1; c <= 80; ++c) {
    h.console.video.At(c - 1, 23) = Cell{'S', 0x70};
    h.console.video.At(c - 1, 24) = Cell{'S', 0x70};
  }
  h.console.SetWindowBottom(23);
  h.Write("\x1b[2J\x1b[25;1Hx\x1b[99B\x1b[23;1H\x1b[5Lline\r\n\n\n\x1b[M\x1b[K");
  h.Write("\x16\x08\x19\x01\x16\x0a\x02\x00\x00\xff\xff\x16\x0b\x01\x14\x01\x19\x50"s);
  h.Write("\x16\x08\x16\x01\x16\x0d\x1f#\xff\xff\x16\x0c\x07\xff\xff\x0c"s);
  h.Write(std::string(300, 'w'));
  EXPECT_EQ(h.Row(24), std::string(80, 'S'));
  EXPECT_EQ(h.Row(25), std::string(80, 'S'));
}

TEST(AnsiRenderer, SequencesActOnTheLocalScreen) {
  RunCases({
      {"bright red", "\x1b[1;31m", "=", 10, 5, 0x0C, 0x0C},
      {"then blue background", "\x1b[1;31m\x1b[44m", "=", 0, 0, 0x1C, 0x1C},
      {"reset", "\x1b[1;31;44m\x1b[0m", "=", 0, 0, 0x07, 0x07},
      {"bare m resets", "\x1b[1;44m\x1b[m", "=", 0, 0, 0x07},
      {"reverse, conceal", "\x1b[7m", "=", 0, 0, 0x70},
      {"conceal", "\x1b[8m", "=", 0, 0, 0x00},
      {"underline is blue", "\x1b[44;5;4m", "=", 0, 0, 0x11},
      {"blink, then colour keeps it", "\x1b[5;32m", "=", 0, 0, 0x82},
      {"intensity off", "\x1b[1;33;22m", "=", 0, 0, 0x06},
      {"goto", "\x1b[5;10H", "=", 10, 5},
      {"goto with f", "\x1b[3;4f", "=", 4, 3},
      {"home", "\x1b[H", "=", 1, 1},
      {"zero counts as one", "\x1b[0;0H", "=", 1, 1},
      {"up 3 from row 5", "\x1b[3A", "=", 10, 2},
      {"up 5 from row 5 stays", "\x1b[5A", "=", 10, 5},
      {"bare up", "\x1b[A", "=", 10, 4},
      {"down", "\x1b[2B", "=", 10, 7},
      {"right", "\x1b[5C", "=", 15, 5},
      {"left", "\x1b[9D", "=", 1, 5},
      {"left to column 0 stays", "\x1b[10D", "=", 10, 5},
      {"save and restore", "\x1b[s\x1b[H\x1b[u", "=", 10, 5},
      {"unknown final is swallowed", "\x1b[5zQ", "=", 11, 5},
      {"ESC restarts a sequence", "\x1b[1\x1b[2C", "=", 12, 5},
      // 256 cannot be a parameter: the sequence ends at the 6, and the
      // rest is text.
      {"parameter over 255", "\x1b[256mQ", "=", 12, 5, 0x07},
      {"255 is a parameter", "\x1b[255C", "=", 10, 5},
  });
}

TEST(AnsiRenderer, ClearingAndLines) {
  EmulationHarness h;
  for (int r = 1; r <= 4; ++r) {
    h.console.GotoXY(1, r);
    h.console.WriteText(std::string(5, static_cast<char>('0' + r)));
  }
  h.Write("\x1b[2;3H\x1b[K");
  EXPECT_EQ(h.Row(2).substr(0, 5), "22   ");
  h.Write("\x1b[J\x1b[1J");
  EXPECT_EQ(h.Row(4).substr(0, 5), "44444");
  h.Write("\x1b[1;1H\x1b[2L");
  EXPECT_EQ(h.Row(3).substr(0, 5), "11111");
  h.Write("\x1b[M");
  EXPECT_EQ(h.Row(2).substr(0, 5), "11111");
  h.Write("\x1b[2J");
  EXPECT_EQ(h.Row(2), std::string(80, ' '));
  EXPECT_EQ(h.console.WhereX(), 1);
}

TEST(AnsiRenderer, GotoBelowAShortWindowStays) {
  EmulationHarness h;
  h.console.SetWindowBottom(23);
  h.console.GotoXY(10, 5);
  h.Write("\x1b[30;10H\x1b[24;1H");
  EXPECT_EQ(h.console.WhereY(), 5);
}

TEST(AnsiRenderer, ColourSplitAcrossWrites) {
  EmulationHarness h;
  h.Write("\x1b[1;3");
  EXPECT_TRUE(h.ansi.EscapePending());
  h.Write("4mA");
  EXPECT_EQ(h.At(1, 1).attr, 0x09);
  EXPECT_EQ(h.At(1, 1).ch, 'A');
}

// The colour each SGR parameter leaves, worked out from the table one
// parameter at a time; anything the table does not name changes nothing.
uint8_t ExpectedAfterSgr(int p, uint8_t attr, uint8_t sentAttr) {
  static constexpr uint8_t kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const auto foreground = [&](int v) { return static_cast<uint8_t>((attr & 0x70) | v); };
  if (p >= 30 && p <= 37) return static_cast<uint8_t>((attr & 0xF8) | kMap[p - 30]);
  if (p >= 40 && p <= 47) return static_cast<uint8_t>((attr & 0x8F) | (kMap[p - 40] << 4));
  switch (p) {
    case 0:
    case 27:
      return 0x07;
    case 1:
      return attr | 0x08;
    case 2:
    case 22:
      return attr & 0xF7;
    case 4:
      return foreground(1);
    case 5:
      return attr | 0x80;
    case 7:
      return 0x70;
    case 8:
      return 0x00;
    case 24:
      return foreground(7);
    case 25:
      return foreground(sentAttr & 0x0F);
    default:
      return attr;
  }
}

TEST(AnsiRenderer, EverySgrParameterActsAsTheTableSays) {
  for (const uint8_t start : {uint8_t{0x9E}, uint8_t{0x4B}, uint8_t{0x00}}) {
    for (int p = 0; p <= 255; ++p) {
      EmulationHarness h;
      h.console.currentAttr = start;
      h.sentAttr = 0x5D;
      h.Write("\x1b[" + std::to_string(p) + "m");
      EXPECT_EQ(h.console.currentAttr, ExpectedAfterSgr(p, start, 0x5D))
          << "parameter " << p << " on " << int{start};
      EXPECT_EQ(h.sentAttr, h.console.currentAttr) << "parameter " << p;
    }
  }
}

}  // namespace
}  // namespace moki::testing
