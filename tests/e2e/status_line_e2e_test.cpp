// The built door with the sysop's console on a pty, read back through
// libvterm: the status line starts on the page the session record names,
// F3 shows page 3, Alt-Q ends the door, and the record goes back to the BBS
// with the page the sysop left on show.
#ifdef HAVE_VTERM
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <string>

#include "e2e/collector.h"
#include "e2e/door_node.h"
#include "e2e/vterm_screen.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

constexpr std::size_t kStatusPage = 2263;  // EXITINFO.BBS

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

class StatusLineDoor : public DoorNodeTest {
 protected:
  bool WaitForRow(int row, const std::string& wanted) {
    for (int waited = 0; waited < 20'000; waited += 20) {
      if (ShownRow(sysop.Text(), row) == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "row " << row + 1 << " shows\n[" << ShownRow(sysop.Text(), row) << "]\nnot\n["
                  << wanted << "]";
    return false;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(console.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  serial_tests::PtyPair console;
  Collector sysop{console.master};
};

TEST_F(StatusLineDoor, StartsOnItsPageF3ShowsPageThreeAltQEnds) {
  MakeNode({"--hold", "30000"});
  std::string record = node.ReadFile("EXITINFO.BBS");
  record[kStatusPage] = 1;
  node.WriteFile("EXITINFO.BBS", record);
  exitInfoBefore = record;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(ioctl(console.master, TIOCSWINSZ, &size), 0);
  DoorProcess door(node.path(), {node / "dravik"},
                   {{"MOKI_CONSOLE", console.path}, {"TERM", "xterm"}, {"PATH", "/usr/bin:/bin"}});

  std::string line1 = Padded("Demo Caller of Linuxville at 0 bps");
  line1.replace(58, 9, "[PAGE ON]");
  line1.replace(69, 9, "[Line: 1]");
  std::string line2 = Padded("Security: 100   Time: 60 mins ");
  line2.replace(43, 6, "[ANSI]");
  line2.replace(69, 9, "[F9]=Help");
  ASSERT_TRUE(WaitForRow(23, line1));
  EXPECT_TRUE(WaitForRow(24, line2));

  Type("\x1bOR");  // F3
  EXPECT_TRUE(WaitForRow(
      23, Padded(std::string("UpLoads: 0k, 0 files").append(12, ' ') + "Downloads: 0k, 0 files")));
  EXPECT_TRUE(
      WaitForRow(24, Padded("Flags: (A):--------  (B):--------  (C):--------  (D):--------")));

  Type("\x1bq");  // Alt-Q
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  exitInfoBefore[kStatusPage] = 3;  // the page the sysop left on show
  ExpectWrittenBack();
}

}  // namespace
}  // namespace moki::e2e
#endif
