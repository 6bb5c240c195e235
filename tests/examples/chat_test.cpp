// The chat example door with a caller on a socket and the sysop's console
// on a pty, through the test kit: Alt-C opens the split screen with the
// BBS's chat text, each side's keys land in its half at both ends, Esc at
// the keyboard ends it with the closing text and the door's screen again.
// The caller's page: inside the paging hours it rings on the sysop's status
// line and Alt-C answers it into the chat; outside them, or with paging
// off, the caller is told and nothing rings; a hang-up mid-page or mid-chat
// ends the door as any hang-up does.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <ctime>

namespace moki::examples {
namespace {

using namespace moki::testing;

TEST(ChatExample, SysopBreaksInBothTypeInTheirHalvesEscLeaves) {
  TestNode node;
  RunOptions options;
  options.sysopConsole = true;
  DoorRun door(node, CHAT_BINARY, options);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor("Q to leave.")) << door.Received();

  door.SysopTypes(Alt('c'));
  ASSERT_TRUE(door.WaitForRow(1, "Sysop breaking in for a chat:")) << door.Received();
  door.SysopTypes("Hi there");
  EXPECT_TRUE(door.WaitForRow(2, "Hi there")) << door.Row(2);
  door.Type("hello\rsysop");
  EXPECT_TRUE(door.WaitForRow(14, "sysop")) << door.Row(14);
  EXPECT_EQ(door.Row(13), "hello");
  EXPECT_EQ(door.CellAt(2, 1).foreground, 11);   // the sysop's half in yellow
  EXPECT_EQ(door.CellAt(13, 1).foreground, 14);  // the caller's in light cyan
  // The sysop sees the same halves on the local screen. Each wait names its
  // row: "sysop" stands in the chat's own heading too.
  EXPECT_TRUE(door.WaitForSysopRow(14, "sysop")) << door.SysopRow(14);
  EXPECT_EQ(door.SysopRow(2), "Hi there");
  EXPECT_EQ(door.SysopRow(13), "hello");

  // A lone Esc: the idle wait wakes for it once its 50 ms have passed.
  door.SysopTypes("\x1b");
  ASSERT_TRUE(door.WaitFor("Sysop chat mode ended")) << door.Received();
  ASSERT_TRUE(door.WaitForRow(3, "Q to leave."));
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

// Now's local time moved by some hours, as HH:MM: paging hours around now
// or well away from it, whatever the moment the test runs.
std::string HoursFromNow(int hours) {
  const std::time_t now = std::time(nullptr) + hours * 3600;
  std::tm local{};
  localtime_r(&now, &local);
  char text[6];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

NodeOptions PagingHours(int fromHours, int toHours) {
  NodeOptions o;
  o.pageStart = HoursFromNow(fromHours);
  o.pageEnd = HoursFromNow(toHours);
  return o;
}

TEST(ChatExample, APageInsideTheHoursRingsOnTheStatusLineAndAltCAnswersIntoTheChat) {
  TestNode node(PagingHours(-2, 2));
  RunOptions options;
  options.sysopConsole = true;
  DoorRun door(node, CHAT_BINARY, options);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor("Q to leave.")) << door.Received();

  door.Type("p");
  ASSERT_TRUE(door.WaitFor("Paging the sysop.")) << door.Received();
  // The sysop sees who pages and why at once, and the key that answers.
  ASSERT_TRUE(door.WaitForSysop("Paging: Demo Caller - the chat door")) << door.SysopRow(24);
  EXPECT_TRUE(door.WaitForSysopRow(25, "Alt-C: chat with the caller")) << door.SysopRow(25);
  EXPECT_NE(door.SysopRow(25).find("[PAGING]"), std::string::npos) << door.SysopRow(25);

  door.SysopTypes(Alt('c'));
  ASSERT_TRUE(door.WaitForRow(1, "Sysop breaking in for a chat:")) << door.Received();
  door.SysopTypes("Yes?");
  door.Type("a question");
  EXPECT_TRUE(door.WaitForRow(13, "a question")) << door.Row(13);
  EXPECT_TRUE(door.WaitForRow(2, "Yes?")) << door.Row(2);
  // Each row waited for by name: the sysop's screen is drawn on its own time.
  EXPECT_TRUE(door.WaitForSysopRow(13, "a question")) << door.SysopRow(13);
  EXPECT_TRUE(door.WaitForSysopRow(2, "Yes?")) << door.SysopRow(2);
  EXPECT_EQ(door.SysopRow(2), "Yes?");
  EXPECT_EQ(door.SysopRow(13), "a question");
  // The page is over: the status line is the BBS's own again.
  EXPECT_EQ(door.SysopRow(24).find("Paging:"), std::string::npos) << door.SysopRow(24);

  door.SysopTypes("\x1b");
  ASSERT_TRUE(door.WaitFor("Sysop chat mode ended")) << door.Received();
  ASSERT_TRUE(door.WaitForRow(3, "Q to leave."));
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_FALSE(node.Record().wantsChat);  // the chat was held
}

TEST(ChatExample, APageOutsideTheHoursOrWithPagingOffRingsNothing) {
  const struct {
    const char* what;
    NodeOptions node;
    std::string told;
  } cases[] = {
      {"outside the hours", PagingHours(2, 3),
       "The sysop can be paged today from " + HoursFromNow(2) + " to " + HoursFromNow(3) + "."},
      {"paging off",
       [] {
         NodeOptions o;
         o.pageStatus = 2;
         return o;
       }(),
       "The sysop cannot be paged at the moment."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestNode node(c.node);
    RunOptions options;
    options.sysopConsole = true;
    DoorRun door(node, CHAT_BINARY, options);
    ASSERT_TRUE(door.Connected()) << door.Stderr();
    ASSERT_TRUE(door.WaitFor("Q to leave.")) << door.Received();
    door.Type("p");
    ASSERT_TRUE(door.WaitFor(c.told)) << door.Received();
    EXPECT_EQ(door.Received().find("Paging the sysop"), std::string::npos);
    EXPECT_EQ(door.SysopRow(24).find("Paging:"), std::string::npos) << door.SysopRow(24);
    door.Type(" q");
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
    EXPECT_FALSE(node.Record().wantsChat);
  }
}

TEST(ChatExample, AHangUpMidPageOrMidChatEndsTheDoor) {
  for (const bool inChat : {false, true}) {
    SCOPED_TRACE(inChat ? "mid-chat" : "mid-page");
    TestNode node;
    RunOptions options;
    options.sysopConsole = true;
    DoorRun door(node, CHAT_BINARY, options);
    ASSERT_TRUE(door.Connected()) << door.Stderr();
    ASSERT_TRUE(door.WaitFor("Q to leave.")) << door.Received();
    door.Type("p");
    ASSERT_TRUE(door.WaitFor("Paging the sysop.")) << door.Received();
    if (inChat) {
      door.SysopTypes(Alt('c'));
      ASSERT_TRUE(door.WaitForRow(1, "Sysop breaking in for a chat:")) << door.Received();
    }
    door.HangUp();
    // Well before the page's fifteen rings are out.
    EXPECT_EQ(door.Wait(10s), 0) << door.Stderr();
    EXPECT_NE(node.Log().find("Carrier lost"), std::string::npos) << node.Log();
  }
}

}  // namespace
}  // namespace moki::examples
