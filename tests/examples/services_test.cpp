// The services example door through the test kit: formatted text in named
// colours, a box, a window that puts both screens back, paged text with
// the More prompt, a line added to a shared file and read back, the BBS's
// places on RemoteAccess and a DOOR32.SYS node, and the caller's time and
// flags written back.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <string>

namespace moki::examples {
namespace {

using namespace moki::testing;

// The glyph is a string, not a char, because the box characters take several bytes in UTF-8. The
// count is of glyphs: Line("─", 11) is 11 columns wide but 33 bytes long, and a count of zero
// gives an empty string.
std::string Line(std::string_view glyph, int n) {
  std::string line;
  for (int i = 0; i < n; ++i) line += glyph;
  return line;
}

// The node is declared before the door because the door's constructor needs it. Members are built
// in that order and destroyed in reverse, so the node outlives the door that runs on it.
struct Services {
  explicit Services(const NodeOptions& options = {}, const RunOptions& run = {})
      : node(options), door(node, SERVICES_BINARY, run) {}
  // Keys are typed only after this holds: the menu on row 2 shows that the door has started.
  // Without a connection the wait is skipped.
  bool Ready() { return door.Connected() && door.WaitForRow(2, "[P]rint"); }
  TestNode node;
  DoorRun door;
};

TEST(ServicesExample, PrintsFieldsInNamedColours) {
  Services s;
  ASSERT_TRUE(s.Ready()) << s.door.Stderr();
  s.door.Type("p");
  ASSERT_TRUE(s.door.WaitForRow(3, "Score     |   42|!")) << s.door.Received();
  // Rows and columns count from 1, so this is the S of "Score".
  const Cell cell = s.door.CellAt(3, 1);
  EXPECT_EQ(cell.foreground, 11);  // yellow, as ANSI numbers it
  EXPECT_EQ(cell.background, 4);   // blue
  s.door.Type("q");
  EXPECT_EQ(s.door.Wait(), 0) << s.door.Stderr();
}

TEST(ServicesExample, DrawsABoxAndAWindowThatPutsTheScreenBack) {
  Services s;
  ASSERT_TRUE(s.Ready()) << s.door.Stderr();
  s.door.Type("b");
  // The title sits in a top edge of 28 columns between the corners: 11 + 5 for " Box " + 12. The
  // odd column left over goes to the right.
  ASSERT_TRUE(s.door.WaitForRow(10, "┌" + Line("─", 11) + " Box " + Line("─", 12) + "┐"))
      << s.door.Received();
  // substr counts bytes, which equals columns here only because the nine places before the box
  // hold single-byte characters. The frame starts in column 10.
  EXPECT_EQ(s.door.Row(11).substr(9), "│                            │");
  EXPECT_EQ(s.door.Row(14).substr(9), "└────────────────────────────┘");
  EXPECT_EQ(s.door.CellAt(10, 10).foreground, 11);  // the box's yellow

  // Taken before the window opens, with screen row r at index r - 1. It holds text only, so the
  // colour is checked again separately after the window closes.
  std::vector<std::string> before;
  for (int row = 1; row <= 24; ++row) before.push_back(s.door.Row(row));
  s.door.Type("w");
  ASSERT_TRUE(s.door.WaitForRow(7, "Press a key to close.")) << s.door.Received();
  // 15 + 8 for " Window " + 15 makes 38 columns between the corners.
  EXPECT_NE(s.door.Row(5).find("╔" + Line("═", 15) + " Window " + Line("═", 15) + "╗"),
            std::string::npos)
      << s.door.Row(5);
  EXPECT_EQ(s.door.CellAt(6, 21).background, 4);
  s.door.Type(" ");
  ASSERT_TRUE(s.door.WaitForRow(10, "┌" + Line("─", 11) + " Box " + Line("─", 12) + "┐"))
      << s.door.Received();
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(s.door.Row(row), before[row - 1]) << row;
  EXPECT_EQ(s.door.CellAt(10, 10).foreground, 11);
  s.door.Type("q");
  EXPECT_EQ(s.door.Wait(), 0) << s.door.Stderr();
}

TEST(ServicesExample, PagesLongTextWithTheMorePrompt) {
  Services s;
  ASSERT_TRUE(s.Ready()) << s.door.Stderr();
  s.door.Type("m");
  ASSERT_TRUE(s.door.WaitFor("Continue?")) << s.door.Received();
  // Received keeps everything since the start, so this has to be checked at the first prompt,
  // before "=" lets the listing run to its end.
  EXPECT_EQ(s.door.Received().find("Line 40"), std::string::npos);
  s.door.Type("n");
  ASSERT_TRUE(s.door.WaitFor("Paged: 2")) << s.door.Received();
  s.door.Type("m");
  ASSERT_TRUE(s.door.WaitFor("Continue?")) << s.door.Received();
  s.door.Type("=");
  ASSERT_TRUE(s.door.WaitFor("Paged: 0")) << s.door.Received();
  EXPECT_NE(s.door.Received().find("Line 40"), std::string::npos);
  s.door.Type("q");
  EXPECT_EQ(s.door.Wait(), 0) << s.door.Stderr();
}

TEST(ServicesExample, AddsToTheSharedFileAndReadsItBack) {
  Services s;
  ASSERT_TRUE(s.Ready()) << s.door.Stderr();
  s.door.Type("v");
  ASSERT_TRUE(s.door.WaitFor("The wall is empty.")) << s.door.Received();
  // Written behind the running door, after it has reported an empty wall, as another node would
  // do. The add must keep this line and put its own after it.
  s.node.WriteFile("WALL.DAT", "Old Caller|node 2\r\n");
  s.door.Type("a");
  ASSERT_TRUE(s.door.WaitFor("Added.")) << s.door.Received();
  EXPECT_EQ(s.node.ReadFile("WALL.DAT"), "Old Caller|node 2\r\nDemo Caller|node 1\r\n");
  s.door.Type("v");
  ASSERT_TRUE(s.door.WaitFor("Demo Caller|node 1")) << s.door.Received();
  ASSERT_TRUE(s.door.WaitFor("End of the wall.")) << s.door.Received();
  s.door.Type("q");
  EXPECT_EQ(s.door.Wait(), 0) << s.door.Stderr();
}

TEST(ServicesExample, AHangUpAfterAnAddLosesNothing) {
  Services s;
  ASSERT_TRUE(s.Ready()) << s.door.Stderr();
  s.door.Type("a");
  ASSERT_TRUE(s.door.WaitFor("Added.")) << s.door.Received();
  s.door.HangUp();
  EXPECT_EQ(s.door.Wait(), 0) << s.door.Stderr();
  // The file is read after the door has ended, so this covers what its shutdown leaves too. The
  // wall began empty, hence exactly one line.
  EXPECT_EQ(s.node.ReadFile("WALL.DAT"), "Demo Caller|node 1\r\n");
  EXPECT_NE(s.node.Log().find("Carrier lost"), std::string::npos) << s.node.Log();
}

// The window's caller goes while it is open: the end unwinds through it.
TEST(ServicesExample, AHangUpInsideAWindowEndsTheCall) {
  Services s;
  ASSERT_TRUE(s.Ready()) << s.door.Stderr();
  s.door.Type("w");
  ASSERT_TRUE(s.door.WaitForRow(7, "Press a key to close.")) << s.door.Received();
  s.door.HangUp();
  EXPECT_EQ(s.door.Wait(), 0) << s.door.Stderr();
  // The caller's full 60 minutes are in the record even though the call ended with the window
  // open.
  EXPECT_EQ(s.node.Record().timeLeft, 60);
}

TEST(ServicesExample, TellsTheBbsPlacesForEachKindOfBbs) {
  for (Bbs bbs : {Bbs::kRemoteAccess, Bbs::kDoor32Sys}) {
    NodeOptions options;
    options.bbs = bbs;
    Services s(options);
    ASSERT_TRUE(s.Ready()) << s.door.Stderr();
    s.door.Type("l");
    // Both places are the same directory, as the kit's node lives in one. The door shows it with a
    // closing slash, which Path() lacks.
    const std::string dir = s.node.Path() + "/";
    EXPECT_TRUE(s.door.WaitFor("System: " + dir)) << s.door.Received();
    EXPECT_TRUE(s.door.WaitFor("Node: " + dir)) << s.door.Received();
    s.door.Type("q");
    EXPECT_EQ(s.door.Wait(), 0) << s.door.Stderr();
  }
}

TEST(ServicesExample, TimeAndFlagsAreWrittenBackAndShownAtOnce) {
  Services s({}, RunOptions{{}, true, {}});
  ASSERT_TRUE(s.Ready()) << s.door.Stderr();
  s.door.SysopTypes(F(1));  // the status page with the time left
  // The page must show 60 before the key adds five minutes, so that 65 proves a page already open
  // was updated.
  ASSERT_TRUE(s.door.WaitForSysop("60 mins"));
  s.door.Type("t");
  ASSERT_TRUE(s.door.WaitFor("Time left: 65")) << s.door.Received();
  // The lambda runs only if the check fails, and then puts the sysop's whole screen in the
  // message.
  EXPECT_TRUE(s.door.WaitForSysop("65 mins")) << [&] {
    std::string rows;
    for (int r = 1; r <= 25; ++r) rows += s.door.SysopRow(r) + "\n";
    return rows;
  }();
  s.door.Type("f");
  ASSERT_TRUE(s.door.WaitFor("Flags A: X-------")) << s.door.Received();
  s.door.Type("q");
  EXPECT_EQ(s.door.Wait(), 0) << s.door.Stderr();
  const SessionRecord record = s.node.Record();
  EXPECT_EQ(record.timeLeft, 65);
  // Stops the test before the index below could run past the end of a short record.
  ASSERT_GT(record.bytes.size(), 677u);
  // The first of the eight flags shown, the X, is the lowest bit of this byte. The mask leaves the
  // other seven out of the check.
  EXPECT_EQ(record.bytes[677] & 0x01, 0x01);
}

}  // namespace
}  // namespace moki::examples
