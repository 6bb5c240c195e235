// The caller's page and the sysop's chat on a runtime of fakes: the rings
// and their waits, the notice on the status rows and the marker after it,
// Alt-C into the chat, the door's own Alt-C left as it was, the refusals
// by PageStat.RA and the hours, and the chat's halves.
#include "runtime/services/sysop_page.h"

#include <gtest/gtest.h>

#include "runtime/status/sysop_fixture.h"
#include "support/text.h"

namespace moki::testing {
namespace {

// As a plain character 46 is '.', which is why the queue cases at the end spell Alt-C as a zero
// byte followed by a full stop.
constexpr uint8_t kAltC = 46;

class Page : public SysopFixture {
 protected:
  // The transmit log is emptied after the start, so a test can compare what the page or the chat
  // sent as a whole, without the session's own opening output.
  void StartPaging(uint8_t statusPage = 1) {
    Start(true, statusPage);
    rt->kit.chatEnterText = "Sysop breaking in for a chat:";
    rt->kit.chatLeaveText = "Sysop chat mode ended";
    line.transmitted.clear();
  }
  // Today's (Tuesday's) paging hours.
  void Hours(std::string_view start, std::string_view end) {
    ConfigRecord& c = rt->config.configRecord;
    // The days' texts lie six bytes apart, each with room for five characters such as "08:00".
    // Tuesday has index 2, so its field begins 12 bytes in.
    c.SetStr(ConfigRecord::kPageStart + 2 * 6, 5, start);
    c.SetStr(ConfigRecord::kPageEnd + 2 * 6, 5, end);
  }
  bool WantsChat() const { return rt->exitInfo.record.WantsChat(); }
};

// Ringing to the end without an answer has to leave the caller's wish on record, while the notice
// and the monitor's entry go away again.
TEST_F(Page, UnansweredRingsEachSecondAndLeavesTheWantsChatMarker) {
  StartPaging();
  std::string row24, row25;
  uint8_t markerAttr = 0;
  monitor::SysopCall during = monitor::SysopCall::kNone;
  std::string reason;
  // The screen and the monitor's state exist in this form only while the page runs, so the first
  // wait copies them. Later waits return early, which keeps the row that still says three rings
  // are left.
  clock.onWait = [&] {
    if (!row24.empty()) return;
    // RowText counts from 0, so 23 and 24 are the 24th and 25th screen rows.
    row24 = RowText(23);
    row25 = RowText(24);
    markerAttr = AttrAt(StatusLine::kWantsChatColumn, 24);
    during = rt->sysopCall.kind;
    reason = rt->sysopCall.reason;
  };
  const uint32_t before = clock.BiosTicks();
  const std::optional<PageAnswer> answer = rt->page.Page("a question", 3);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->outcome, PageAnswer::Outcome::kNotAnswered);
  EXPECT_EQ(console.bells, 3);
  EXPECT_EQ(line.transmitted, "\r\nPaging the sysop...\r\n");
  // Three rings of a second each, waited in the poll (no spinning).
  EXPECT_GE(clock.BiosTicks() - before, 3 * SysopPage::kTicksPerRing);
  // Three rings stay under 200 waits in total, fewer than 67 a ring on average; a loop polling
  // without letting time pass would go far over.
  EXPECT_LT(clock.waits, 200);
  EXPECT_EQ(row24, PadRightSpaces(" Paging: Ann Caller - a question", 80));
  EXPECT_EQ(row25.substr(0, 44), " Alt-C: chat with the caller   Rings left: 3");
  EXPECT_EQ(row25.substr(56, 8), "[PAGING]");
  EXPECT_EQ(markerAttr, kWantsChatColour);
  EXPECT_EQ(during, monitor::SysopCall::kPaging);
  EXPECT_EQ(reason, "a question");
  // Afterwards: page 1 again, with the BBS's own marker of a caller who
  // still wants a chat; the monitor hears of no page.
  EXPECT_TRUE(WantsChat());
  EXPECT_EQ(RowText(23).substr(0, 10), "Ann Caller");
  // The marker replaces "[PAGING]" at the same column, 56 counted from 0.
  EXPECT_EQ(RowText(24).substr(56, 12), "[WANTS CHAT]");
  EXPECT_EQ(rt->sysopCall.kind, monitor::SysopCall::kNone);
}

TEST_F(Page, AltCAnswersIntoTheChatAndTheDoorsOwnSlotStays) {
  for (const bool inHotKey : {false, true}) {
    SCOPED_TRACE(inHotKey ? "paged from inside a hot key" : "paged from the door");
    StartPaging();
    int doorsAltC = 0;
    // The count tells two things apart: the page using Alt-C for itself, which must leave it at 0,
    // and the door's own handler running.
    rt->hooks.hotKeys[kAltC] = [&] { ++doorsAltC; };
    // Hot keys are disarmed to imitate a page made from within a hot key's handler; Alt-C has to
    // answer there as well.
    rt->input.hotKeysArmed = !inHotKey;
    int waits = 0;
    monitor::SysopCall inChat = monitor::SysopCall::kNone;
    clock.onWait = [&] {
      // Alt-C comes at the second wait, when the page is already under way, and well before its 15
      // rings are used up.
      if (++waits == 2) TypeScan(kAltC);
      // Once the chat is on, its state is noted and the sysop's text typed a single time; the Esc
      // at its end closes the chat so that Page can return.
      if (rt->chat.Active() && inChat == monitor::SysopCall::kNone) {
        inChat = rt->sysopCall.kind;
        console.Type("hi\x1b");
      }
    };
    const std::optional<PageAnswer> answer = rt->page.Page("", 15);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, PageAnswer::Outcome::kAnswered);
    EXPECT_LT(console.bells, 15);
    EXPECT_NE(line.transmitted.find("Sysop breaking in for a chat:"), std::string::npos);
    EXPECT_NE(line.transmitted.find("hi"), std::string::npos);
    EXPECT_NE(line.transmitted.find("Sysop chat mode ended"), std::string::npos);
    EXPECT_EQ(inChat, monitor::SysopCall::kChat);
    EXPECT_FALSE(WantsChat());
    EXPECT_EQ(rt->sysopCall.kind, monitor::SysopCall::kNone);
    // The door's Alt-C is back in its slot, never called by the page.
    ASSERT_TRUE(rt->hooks.hotKeys[kAltC]);
    EXPECT_EQ(doorsAltC, 0);
    // Calling the slot by hand shows that it holds the door's own handler again, not just some
    // handler: the count goes from 0 to 1.
    rt->hooks.hotKeys[kAltC]();
    EXPECT_EQ(doorsAltC, 1);
    rt->input.hotKeysArmed = true;
  }
}

// The two cases by hours place the fake clock's time: 10:00 to 17:00 is outside and 08:00 to 17:00
// inside, so it stands between 08:00 and 10:00.
TEST_F(Page, OffOrOutsideTheHoursShowsAndRingsNothing) {
  struct Case {
    const char* what;
    const char* pageStat;  // nullptr: no file
    std::string_view start, end;
    PageAnswer::Outcome outcome;
    PageAnswer::Refusal refusal;
  } cases[] = {
      {"off", "2\r\n", "", "", PageAnswer::Outcome::kNotAllowed, PageAnswer::Refusal::kOff},
      {"outside the hours", nullptr, "10:00", "17:00", PageAnswer::Outcome::kNotAllowed,
       PageAnswer::Refusal::kOutsideHours},
      {"on, whatever the hours", "3\r\n", "10:00", "17:00", PageAnswer::Outcome::kNotAnswered,
       PageAnswer::Refusal::kNone},
      {"inside the hours", "1\r\n", "08:00", "17:00", PageAnswer::Outcome::kNotAnswered,
       PageAnswer::Refusal::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartPaging();
    // The mark is cleared first, so the check at the end of the turn sees what this page did to
    // it.
    rt->exitInfo.record.SetU8(ExitInfoRecord::kWantsChat, 0);
    if (c.pageStat != nullptr)
      node.WriteFile("PageStat.RA", c.pageStat);
    else
      ::unlink((Dir() + "PageStat.RA").c_str());
    Hours(c.start, c.end);
    console.bells = 0;
    const std::optional<PageAnswer> answer = rt->page.Page("x", 1);
    // A refusal is still an answer with its reason and hours; an empty optional is kept for a page
    // made while another page or a chat is on.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, c.outcome);
    EXPECT_EQ(answer->refusal, c.refusal);
    EXPECT_EQ(answer->hoursStart, c.start);
    EXPECT_EQ(answer->hoursEnd, c.end);
    const bool rang = c.outcome != PageAnswer::Outcome::kNotAllowed;
    EXPECT_EQ(console.bells, rang ? 1 : 0);
    EXPECT_EQ(line.transmitted.empty(), !rang);
    EXPECT_EQ(WantsChat(), rang);
  }
}

TEST_F(Page, TheStatusLineComesOnForAPageUnlessTheDoorFroze) {
  for (const bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "off");
    // Status page 10 is the status line switched off, so the notice has to bring the rows up by
    // itself.
    StartPaging(10);
    rt->status.statusLineFrozen = frozen;
    rt->localScreen.VideoWriteAt(0, 23, "the door's own row");
    std::string during;
    clock.onWait = [&] {
      if (during.empty()) during = RowText(23);
    };
    rt->page.Page("why", 1);
    // Both texts are 19 characters long. A frozen status line keeps the door's row even while the
    // page rings.
    EXPECT_EQ(during.substr(0, 19), frozen ? "the door's own row " : " Paging: Ann Caller");
    EXPECT_EQ(rt->exitInfo.record.StatusPage(), 10);  // off again afterwards
    if (!frozen) {
      EXPECT_EQ(RowText(23), std::string(80, ' '));
    }
    rt->status.statusLineFrozen = false;
  }
}

TEST_F(Page, ThePageTheSysopChoseMeanwhileStaysAfterIt) {
  StartPaging(1);
  bool pressed = false;
  clock.onWait = [&] {
    // Function keys start at 59 for F1, so 61 is F3, which selects status page 3. The page must
    // not put back page 1, the one it started from.
    if (!pressed) TypeScan(61);  // F3
    pressed = true;
  };
  rt->page.Page("why", 2);
  EXPECT_EQ(rt->exitInfo.record.StatusPage(), 3);
  EXPECT_EQ(RowText(23).find("Paging:"), std::string::npos) << RowText(23);
}

TEST_F(Page, NoSecondPageWhileAPageOrAChatIsOn) {
  StartPaging();
  // Both start out holding a value, so finding them empty later proves that the inner calls ran
  // and were turned down.
  std::optional<PageAnswer> inPage = PageAnswer{}, inChat = PageAnswer{};
  clock.onWait = [&] {
    clock.onWait = nullptr;
    EXPECT_TRUE(rt->page.Active());
    inPage = rt->page.Page("again", 1);
  };
  ASSERT_TRUE(rt->page.Page("first", 1));
  EXPECT_FALSE(inPage);
  EXPECT_FALSE(rt->page.Active());
  clock.onWait = [&] {
    clock.onWait = nullptr;
    inChat = rt->page.Page("from the chat", 1);
    console.Type("\x1b");
  };
  ASSERT_TRUE(rt->chat.Run());
  EXPECT_FALSE(inChat);
}

TEST_F(Page, ChatPutsEachEndsKeysInItsHalfAndOnlyTheSysopsEscEndsIt) {
  StartPaging();
  rt->flags.ansiCaller = true;
  rt->kit.chatEnterText = "In:";
  // The caller's Esc and an extended key are no end; a grave accent shows
  // as typed and starts no code.
  CallerSends("a`\x1b");
  // The length of 2 keeps the zero byte that opens the extended key. After it come b, Enter and
  // Backspace; the Backspace on the new line must not reach back and erase the b.
  console.Type(std::string("\0H", 2) + "b\r\b");
  std::string sysopRow, callerRow;
  clock.onWait = [&] {
    // The rows are read once both ends' keys are used up, and then the sysop's Esc is typed.
    // Getting this far shows that the caller's earlier Esc did not end the chat.
    if (!console.keys.empty() || !line.received.empty() || !sysopRow.empty()) return;
    // The chat's row constants count from 1 and RowText from 0, hence the subtraction.
    sysopRow = RowText(SysopChat::kSysopTop - 1);
    callerRow = RowText(SysopChat::kCallerTop - 1);
    console.Type("\x1b");
  };
  ASSERT_TRUE(rt->chat.Run());
  EXPECT_EQ(sysopRow.substr(0, 2), "b ");
  EXPECT_EQ(callerRow.substr(0, 3), "a` ");
  EXPECT_NE(line.transmitted.find("In:"), std::string::npos);
  EXPECT_NE(line.transmitted.find("`"), std::string::npos);
  EXPECT_FALSE(rt->chat.Active());
  EXPECT_EQ(rt->sysopCall.kind, monitor::SysopCall::kNone);
}

// The queue must be read key by key, as a zero byte joins with the byte after it. In "\0\x10." the
// zero takes \x10, leaving '.' a plain character; in "\0\x10\0." the second pair is the Alt-C and
// goes.
TEST(TakeQueuedAltC, TakesOnlyAnAltCAndKeepsTheRest) {
  const struct {
    std::string keys, left;
    bool taken;
  } cases[] = {
      {std::string("a\0.b", 4), "ab", true},
      {std::string("\0\x10.", 3), std::string("\0\x10.", 3), false},  // '.' after a scan code
      {std::string("\0\x10\0.", 4), std::string("\0\x10", 2), true},
      {".", ".", false},
  };
  for (const auto& c : cases) {
    // The call edits the queue in place, so each case works on its own copy.
    PString keys = c.keys;
    EXPECT_EQ(TakeQueuedAltC(keys), c.taken);
    EXPECT_EQ(keys, c.left);
  }
}

}  // namespace
}  // namespace moki::testing
