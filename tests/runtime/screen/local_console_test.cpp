// Local console drawing and snapshots on video memory.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/screen/snapshots.h"
#include "support/program_end.h"

namespace moki::testing {
namespace {

std::string Row(const LocalConsole& con, int row) {
  return con.video.RowText(row - 1);
}
std::string Trimmed(std::string s) {
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(LocalConsoleTest, WritesWrapAndScrollInsideTheWindow) {
  LocalConsole con;
  con.SetWindowBottom(23);
  con.GotoXY(79, 23);
  con.WriteText("abc");
  EXPECT_EQ(Trimmed(Row(con, 22)).substr(78), "ab");
  EXPECT_EQ(Trimmed(Row(con, 23)), "c");
  EXPECT_EQ(con.WhereX(), 2);
  EXPECT_EQ(con.WhereY(), 23);
  EXPECT_EQ(Trimmed(Row(con, 24)), "");  // the status rows are not scrolled
}

// Stretches of text are stored many cells at a time; the screen must be as
// if each byte had been written alone, up to the stop byte.
TEST(LocalConsoleTest, WriteUntilDrawsAsByteByByte) {
  const std::string line(100, 'x');
  const std::string texts[] = {
      line,                                         // across the row's end, scrolling
      std::string(30, 'y') + "\b\bz\a" + line,      // controls within a long stretch
      std::string(40, 'q') + "\r\n" + line,         // a line end within one
      std::string(20, 'w') + "\x1b" + "not drawn",  // the stop within one
  };
  for (const std::string& text : texts) {
    LocalConsole bytes, runs;
    bytes.GotoXY(3, 25);
    runs.GotoXY(3, 25);
    const std::string shown = text.substr(0, text.find('\x1b'));
    bytes.WriteText(shown);
    const auto* first = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* stopped = runs.WriteUntil(first, first + text.size(), 0x1b);
    EXPECT_EQ(static_cast<std::size_t>(stopped - first), shown.size()) << text;
    EXPECT_TRUE(runs.video == bytes.video) << text;
  }
}

TEST(LocalConsoleTest, ControlCharactersMoveTheCursor) {
  LocalConsole con;
  con.WriteText("ab\bc\r\nxy\a");
  EXPECT_EQ(Trimmed(Row(con, 1)), "ac");
  EXPECT_EQ(Trimmed(Row(con, 2)), "xy");
  con.GotoXY(1, 2);
  con.WriteText("\b");
  EXPECT_EQ(con.WhereX(), 1);
}

TEST(LocalConsoleTest, InsertAndDeleteLine) {
  LocalConsole con;
  for (const char* t : {"one\r\n", "two\r\n", "three"}) con.WriteText(t);
  con.GotoXY(1, 2);
  con.InsertLine();
  EXPECT_EQ(Trimmed(Row(con, 2)), "");
  EXPECT_EQ(Trimmed(Row(con, 3)), "two");
  con.DeleteLine();
  con.DeleteLine();
  EXPECT_EQ(Trimmed(Row(con, 2)), "three");
}

TEST(LocalConsoleTest, GotoOutsideTheWindowIsIgnored) {
  LocalConsole con;
  con.SetWindowBottom(23);
  con.GotoXY(5, 5);
  con.GotoXY(0, 3);
  con.GotoXY(3, 24);
  con.GotoXY(81, 1);
  EXPECT_EQ(con.WhereX(), 5);
  EXPECT_EQ(con.WhereY(), 5);
}

TEST(LocalConsoleTest, VideoWriteAtClipsAtTheRowEnd) {
  LocalConsole con;
  con.currentAttr = 0x1F;
  con.GotoXY(3, 3);
  con.VideoWriteAt(70, 24, std::string(20, 'x'));
  EXPECT_EQ(Row(con, 25).substr(70), std::string(10, 'x'));
  EXPECT_EQ(con.video.At(79, 24).attr, 0x1F);
  con.VideoWriteAt(80, 23, "nothing");
  EXPECT_EQ(Trimmed(Row(con, 24)), "");
  EXPECT_EQ(con.WhereX(), 3);  // the cursor stays
  try {
    con.VideoWriteAt(0, 25, "x");
    FAIL();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 255);
    EXPECT_TRUE(end.runtimeError);
  }
}

// A snapshot over a bare screen; the status line only notes the page asked for.
class Snapshots : public ::testing::Test {
 protected:
  LocalConsole screen;
  uint8_t sentAttr = 7;
  ExitInfoRecord record;
  std::vector<uint8_t> pagesShown;
  moki::Snapshots snapshots{screen, sentAttr, record,
                            [this](uint8_t value) { pagesShown.push_back(value); }};
};

TEST_F(Snapshots, FullScreenRestoreBringsBackCellsCursorAndColour) {
  screen.WriteText("before");
  sentAttr = 0x1E;
  record.SetStatusPage(2);  // the restore draws it again
  const VideoMemory saved = screen.video;
  WindowSnapshot snap = snapshots.SaveWindow(1, 1, 80, 25);
  screen.ClearWindow();
  screen.WriteText("shell output");
  record.SetStatusPage(10);
  screen.currentAttr = 7;
  sentAttr = 7;
  snapshots.RestoreWindow(snap);
  EXPECT_TRUE(screen.video == saved);
  EXPECT_EQ(screen.currentAttr, 0x1E);
  EXPECT_EQ(sentAttr, 0x1E);
  EXPECT_EQ(pagesShown, std::vector<uint8_t>{12});
}

TEST_F(Snapshots, PartialRestoreLeavesTheStatusPage) {
  WindowSnapshot snap = snapshots.SaveWindow(10, 5, 5, 0);
  EXPECT_TRUE(snap.cells.empty());
  snapshots.RestoreWindow(snap);
  EXPECT_TRUE(pagesShown.empty());
}

}  // namespace
}  // namespace moki::testing
