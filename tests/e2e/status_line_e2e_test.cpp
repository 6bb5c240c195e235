// The built door with the sysop's console on a pty, through the test kit:
// the status line starts on the page the session record names, F3 shows
// page 3, Alt-Q ends the door, and the record goes back to the BBS with the
// page the sysop left on show; on the test clock the page's minutes follow
// the time let pass, on the console and through the monitor socket alike.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <string>

namespace moki::e2e {
namespace {

using namespace moki::testing;

constexpr std::size_t kStatusPage = 2263;  // EXITINFO.BBS
constexpr std::size_t kWriteTime = 1307;   // its time of writing, six bytes

// A row as the kit reads it: no blanks at its end.
std::string Row(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(StatusLineDoor, StartsOnItsPageF3ShowsPageThreeAltQEnds) {
  NodeOptions local;
  local.remoteCaller = false;
  TestNode node(local);
  node.WriteFile("dravik.cfg", "120\r\n30000\r\nq\r\n");
  std::string record = node.ReadFile("EXITINFO.BBS");
  record[kStatusPage] = 1;
  node.WriteFile("EXITINFO.BBS", record);
  RunOptions options;
  options.sysopConsole = true;
  options.environment["DRAVIK_DIR"] = node.Path();
  DoorRun door(node, DRAVIK_BINARY, options);

  std::string line1(80, ' ');
  line1.replace(0, 34, "Demo Caller of Linuxville at 0 bps");
  line1.replace(58, 9, "[PAGE ON]");
  line1.replace(69, 9, "[Line: 1]");
  std::string line2(80, ' ');
  line2.replace(0, 30, "Security: 100   Time: 60 mins ");
  line2.replace(43, 6, "[ANSI]");
  line2.replace(69, 9, "[F9]=Help");
  // Each row is waited for by name: the two are drawn one after the other.
  ASSERT_TRUE(door.WaitForSysopRow(24, Row(line1))) << door.SysopRow(24) << door.Stderr();
  EXPECT_TRUE(door.WaitForSysopRow(25, Row(line2))) << door.SysopRow(25);
  EXPECT_EQ(door.SysopRow(24), Row(line1));
  EXPECT_EQ(door.SysopRow(25), Row(line2));

  door.SysopTypes(F(3));
  const std::string page3 =
      std::string("UpLoads: 0k, 0 files").append(12, ' ') + "Downloads: 0k, 0 files";
  const std::string flags = "Flags: (A):--------  (B):--------  (C):--------  (D):--------";
  EXPECT_TRUE(door.WaitForSysopRow(24, page3)) << door.SysopRow(24);
  EXPECT_TRUE(door.WaitForSysopRow(25, flags)) << door.SysopRow(25);
  EXPECT_EQ(door.SysopRow(24), page3);
  EXPECT_EQ(door.SysopRow(25), flags);

  door.SysopTypes(Alt('q'));
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  // The record comes back as it went, with the page the sysop left on show
  // and a new time of writing.
  std::string after = node.Record().bytes;
  ASSERT_EQ(after.size(), record.size());
  record[kStatusPage] = 3;
  after.replace(kWriteTime, 6, record.substr(kWriteTime, 6));
  EXPECT_TRUE(after == record) << "EXITINFO.BBS changed beyond its page and write time";
}

}  // namespace
// On the test clock the page's minutes follow the time the test lets pass,
// and a watcher on the monitor socket sees the same line.
TEST(StatusLineDoor, ItsMinutesFollowTheTestClock) {
  NodeOptions local;
  local.remoteCaller = false;
  TestNode node(local);
  node.WriteFile("dravik.cfg", "120\r\n30000\r\nq\r\n");
  std::string record = node.ReadFile("EXITINFO.BBS");
  record[kStatusPage] = 1;
  node.WriteFile("EXITINFO.BBS", record);
  RunOptions options;
  options.sysopConsole = true;
  options.testClock = true;
  options.monitor = true;
  options.environment["DRAVIK_DIR"] = node.Path();
  DoorRun door(node, DRAVIK_BINARY, options);
  ASSERT_TRUE(door.WaitForSysopRow(25, "Time: 60 mins")) << door.Failure();
  MonitorWatch watch(door, false);
  ASSERT_TRUE(watch.WaitForRow(25, "Time: 60 mins")) << watch.Failure();
  ASSERT_TRUE(door.Advance(61s)) << door.Failure();
  EXPECT_NE(door.StatusRow(2).find("Time: 59 mins"), std::string::npos) << door.StatusRow(2);
  EXPECT_TRUE(watch.WaitForRow(25, "Time: 59 mins")) << watch.Failure();
  door.SysopTypes(Alt('q'));
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_EQ(node.Record().timeLeft, 59);
}

}  // namespace moki::e2e
