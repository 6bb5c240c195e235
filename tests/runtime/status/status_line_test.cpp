// Drawing the status line: its rows, colours, forced redraws and the window.
#include <gtest/gtest.h>

#include "runtime/status/sysop_fixture.h"
#include "support/text.h"

namespace moki::testing {
namespace {

// Checks what drawing the status line does to the screen: the two rows and their colours, the size
// of the window above them and the cursor. ShowStatusPage takes a page number, and adding 10 to it
// forces a redraw of a page already on show, while 10 and 20 switch the line off. Several tests
// first put a mark on a status row and then look whether it survived, which tells a redraw from no
// drawing at all.
class StatusLineDraw : public SysopFixture {};

TEST_F(StatusLineDraw, PageInItsColoursWithTheBlinkingChatRequest) {
  Start();
  rt->exitInfo.record.SetU8(ExitInfoRecord::kWantsChat, 1);
  // An unusual colour is set beforehand to show that drawing puts the door's own colour back.
  rt->localScreen.currentAttr = 0x4E;
  rt->status.ShowStatusPage(11);
  const StatusLines lines = BuildStatusPage(1, rt->status.Facts());
  EXPECT_EQ(RowText(23), PadRightSpaces(lines.line1, 80));
  // Only the first 56 columns are compared with the built page, since the chat marker is written
  // over columns 56 to 67 and is not part of the page text.
  EXPECT_EQ(RowText(24).substr(0, 56), PadRightSpaces(lines.line2, 80).substr(0, 56));
  EXPECT_EQ(RowText(24).substr(56, 12), "[WANTS CHAT]");
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(AttrAt(c, 23), kStatusColour) << c;
    const bool marker = c >= 56 && c < 68;
    EXPECT_EQ(AttrAt(c, 24), marker ? kWantsChatColour : kStatusColour) << c;
  }
  EXPECT_EQ(rt->localScreen.currentAttr, 0x4E);
  EXPECT_EQ(rt->localScreen.WindowBottom(), 23);
  rt->status.ShowStatusPage(2);
  EXPECT_EQ(RowText(24).find("[WANTS CHAT]"), std::string::npos) << "page 1 only";
}

TEST_F(StatusLineDraw, OnlyForcedShowsRedrawThePageOnShow) {
  Start();
  rt->localScreen.VideoWriteAt(0, 23, "#");
  // Page 1 is already shown, so 1 does nothing, and 0, 21 and 255 name no page. None of them may
  // alter the stored page number either.
  for (uint8_t value : {1, 0, 21, 255}) rt->status.ShowStatusPage(value);
  EXPECT_EQ(RowText(23)[0], '#');
  EXPECT_EQ(rt->exitInfo.record.StatusPage(), 1);
  rt->status.ShowStatusPage(11);
  EXPECT_EQ(RowText(23)[0], 'A');
}

TEST_F(StatusLineDraw, SwitchingOffBlanksTheRowsOnce) {
  Start(false, 3);
  rt->status.ShowStatusPage(10);
  EXPECT_EQ(RowText(23), std::string(80, ' '));
  EXPECT_EQ(AttrAt(0, 24), 7);
  EXPECT_EQ(rt->localScreen.WindowBottom(), 25);
  rt->localScreen.VideoWriteAt(0, 24, "door text");
  // The line is already off, so its rows belong to the door, and blanking them again would wipe
  // out the door's text.
  rt->status.ShowStatusPage(20);
  EXPECT_EQ(RowText(24).substr(0, 9), "door text");
}

TEST_F(StatusLineDraw, ACursorOnTheStatusRowsMovesUp) {
  Start(false, 10);
  rt->localScreen.GotoXY(17, 25);
  rt->status.ShowStatusPage(1);
  // Page 1 takes rows 24 and 25, so the cursor goes to the last row of the window, 23, and keeps
  // its column.
  EXPECT_EQ(rt->localScreen.WhereX(), 17);
  EXPECT_EQ(rt->localScreen.WhereY(), 23);
}

TEST_F(StatusLineDraw, FunctionKeysRedrawByForce) {
  Start(false, 3);
  rt->localScreen.VideoWriteAt(0, 23, "#");
  // Scan code 61 is F3. The key asks for the page on show, and the mark disappears only because
  // keys force the redraw.
  TypeScan(61);  // F3 on page 3
  rt->input.PollInput();
  EXPECT_EQ(RowText(23).substr(0, 8), "UpLoads:");
  rt->status.statusLineFrozen = true;
  TypeScan(59);
  rt->input.PollInput();
  EXPECT_EQ(rt->exitInfo.record.StatusPage(), 3);
  // With the line frozen, F1 changes nothing but is still used up, so it does not reach the door
  // as a key.
  EXPECT_TRUE(rt->input.localKeys.empty());
}

}  // namespace
}  // namespace moki::testing
