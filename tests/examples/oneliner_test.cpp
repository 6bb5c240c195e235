// The one-liner wall example through the test kit: the wall's last ten
// entries and its menu, a line added with the caller's name and the date,
// the limit of 60 characters, the whole wall paged with More, two nodes
// of one system adding at once, a wall another node keeps locked, a
// hang-up in the middle of a line, the time running out, and codes in
// other callers' text shown as text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <moki/testing.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace moki::examples {
namespace {

using namespace moki::testing;

constexpr std::string_view kMenu = "[A]dd a line  [V]iew all  [Q]uit:";

// Entry n of a wall another caller wrote, dated the (n+1)th of January.
std::string Entry(int n) {
  const std::string day = std::to_string(n % 28 + 1);
  return "2026-01-" + std::string(day.size() < 2 ? "0" : "") + day + "|Caller " +
         std::to_string(n) + "|Line " + std::to_string(n);
}

std::string Entries(int first, int last) {
  std::string wall;
  for (int n = first; n <= last; ++n) wall += Entry(n) + "\r\n";
  return wall;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  return date;
}

std::string Screen(const DoorRun& door) {
  std::string rows;
  for (int row = 1; row <= 25; ++row) rows += door.Row(row) + "\n";
  return rows;
}

NodeOptions Caller(std::string name, uint16_t timeLeft = 60) {
  NodeOptions options;
  options.userName = std::move(name);
  options.timeLeft = timeLeft;
  return options;
}

struct Wall {
  explicit Wall(const NodeOptions& options = {}, std::string_view wall = {},
                const RunOptions& run = {})
      : node(options) {
    if (!wall.empty()) node.WriteFile("ONELINER.DAT", wall);
    door = std::make_unique<DoorRun>(node, ONELINER_BINARY, run);
  }
  bool AtMenu() { return door->Connected() && door->WaitFor(kMenu); }
  TestNode node;
  std::unique_ptr<DoorRun> door;
};

// The caller's minute passes on the test clock, at once; the door ends
// inside it, its time used up, so the advance finds it gone.
bool AMinutePasses(DoorRun& door, std::string_view sign) {
  door.Advance(61s);
  return door.WaitFor(sign);
}

RunOptions OnTheTestClock() {
  RunOptions run;
  run.testClock = true;
  return run;
}

TEST(OnelinerExample, ShowsTheLastTenEntriesAndTheMenu) {
  Wall w({}, Entries(1, 12));
  ASSERT_TRUE(w.AtMenu()) << w.door->Stderr();
  EXPECT_EQ(w.door->Row(1), "The One-Liner Wall");
  EXPECT_EQ(w.door->Row(3), "2026-01-04 Caller 3 Line 3") << Screen(*w.door);
  EXPECT_EQ(w.door->Row(12), "2026-01-13 Caller 12 Line 12");
  EXPECT_EQ(w.door->Received().find("Line 2\r"), std::string::npos);
  EXPECT_EQ(w.door->CellAt(3, 12).foreground, 11);  // the name in yellow
  w.door->Type("q");
  ASSERT_TRUE(w.door->WaitFor("Goodbye!"));
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
  EXPECT_EQ(w.node.Record().timeLeft, 60);
  EXPECT_EQ(w.node.ReadFile("ONELINER.DAT"), Entries(1, 12));
}

TEST(OnelinerExample, AnEmptyWallSaysSo) {
  Wall w;
  ASSERT_TRUE(w.AtMenu()) << w.door->Stderr();
  EXPECT_EQ(w.door->Row(3), "Nobody has written here yet. Be the first!");
  w.door->Type("v");
  ASSERT_TRUE(w.door->WaitForRow(6, "The wall is empty.")) << Screen(*w.door);
  ASSERT_TRUE(w.door->WaitForRow(8, kMenu)) << Screen(*w.door);
  w.door->Type("Q");
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
  EXPECT_EQ(w.node.ReadFile("ONELINER.DAT"), "");
}

TEST(OnelinerExample, AddsALineWithTheNameAndTheDate) {
  Wall w({}, Entries(1, 2));
  ASSERT_TRUE(w.AtMenu()) << w.door->Stderr();
  const std::string before = Today();
  w.door->Type("a");
  ASSERT_TRUE(w.door->WaitFor("Your line:"));
  w.door->Type("Hello from node one\r");
  ASSERT_TRUE(w.door->WaitForRow(5, "Demo Caller Hello from node one")) << Screen(*w.door);
  const std::string wall = w.node.ReadFile("ONELINER.DAT");
  const std::string after = Today();
  EXPECT_TRUE(wall == Entries(1, 2) + before + "|Demo Caller|Hello from node one\r\n" ||
              wall == Entries(1, 2) + after + "|Demo Caller|Hello from node one\r\n")
      << wall;
  EXPECT_NE(w.node.Log().find("Oneliner: added \"Hello from node one\""), std::string::npos)
      << w.node.Log();

  // Esc, and an empty line, add nothing; the menu comes under them.
  ASSERT_TRUE(w.door->WaitForRow(7, kMenu)) << Screen(*w.door);
  w.door->Type("a");
  ASSERT_TRUE(w.door->WaitForRow(8, "Your line:")) << Screen(*w.door);
  w.door->Type("never mind\x1b");
  ASSERT_TRUE(w.door->WaitForRow(10, kMenu)) << Screen(*w.door);
  w.door->Type("a\r");
  ASSERT_TRUE(w.door->WaitForRow(13, kMenu)) << Screen(*w.door);
  w.door->Type("q");
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
  EXPECT_EQ(w.node.ReadFile("ONELINER.DAT"), wall);
}

TEST(OnelinerExample, ALineTakesSixtyCharactersAndNoMore) {
  Wall w;
  ASSERT_TRUE(w.AtMenu()) << w.door->Stderr();
  w.door->Type("a");
  ASSERT_TRUE(w.door->WaitFor("Your line:"));
  const std::string sixty = std::string(59, 'x') + "y";
  w.door->Type(sixty + "Z\r");
  // The entry is wider than the screen: its end wraps onto the next row.
  ASSERT_TRUE(w.door->WaitForRow(3, "Demo Caller xxx")) << Screen(*w.door);
  EXPECT_EQ(w.door->Row(4), "xxy") << Screen(*w.door);
  const std::string wall = w.node.ReadFile("ONELINER.DAT");
  EXPECT_EQ(wall.substr(wall.find("|Demo Caller|")), "|Demo Caller|" + sixty + "\r\n");
  w.door->Type("q");
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
}

TEST(OnelinerExample, ViewPagesTheWholeWallWithMore) {
  Wall w({}, Entries(1, 40));
  ASSERT_TRUE(w.AtMenu()) << w.door->Stderr();
  const std::size_t start = w.door->Received().size();
  w.door->Type("v");
  ASSERT_TRUE(w.door->WaitFor("Continue?")) << Screen(*w.door);
  const std::string firstPage = w.door->Received().substr(start);
  EXPECT_NE(firstPage.find("Line 1\r"), std::string::npos) << firstPage;
  EXPECT_EQ(firstPage.find("Line 40"), std::string::npos) << firstPage;
  w.door->Type("=");  // non-stop
  ASSERT_TRUE(w.door->WaitForRow(25, kMenu)) << Screen(*w.door);
  EXPECT_EQ(w.door->Row(23), "2026-01-13 Caller 40 Line 40");

  // No at the More prompt stops it, and the menu comes under it.
  const std::size_t second = w.door->Received().size();
  w.door->Type("v");
  ASSERT_TRUE(w.door->WaitForRow(25, "Continue?")) << Screen(*w.door);
  w.door->Type("n");
  ASSERT_TRUE(w.door->WaitForRow(25, kMenu)) << Screen(*w.door);
  EXPECT_EQ(w.door->Received().find("Line 40", second), std::string::npos);
  w.door->Type("q");
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
}

// Two nodes of one RemoteAccess system: Config.RA only in the first node's
// directory, the system directory, which the RA variable names for the
// second, as a multi-node system keeps it.
TEST(OnelinerExample, TwoNodesAddingAtOnceLoseNothing) {
  TestNode first(Caller("Demo Caller")), second(Caller("Other Caller"));
  std::filesystem::remove(second.PathOf("Config.RA"));
  DoorRun one(first, ONELINER_BINARY);
  DoorRun two(second, ONELINER_BINARY, RunOptions{{"-N", "2"}, false, {{"RA", first.Path()}}});
  ASSERT_TRUE(one.Connected() && one.WaitFor(kMenu)) << one.Stderr();
  ASSERT_TRUE(two.Connected() && two.WaitFor(kMenu)) << two.Stderr();
  constexpr int kEach = 8;
  for (int n = 1; n <= kEach; ++n) {
    // Both lines wait typed in their fields, and their Enters go together.
    one.Type("a");
    two.Type("a");
    one.Type("one says " + std::to_string(n));
    two.Type("two says " + std::to_string(n));
    ASSERT_TRUE(one.WaitFor("one says " + std::to_string(n)));
    ASSERT_TRUE(two.WaitFor("two says " + std::to_string(n)));
    one.Type("\r");
    two.Type("\r");
  }
  one.Type("q");
  two.Type("q");
  EXPECT_EQ(one.Wait(), 0) << one.Stderr();
  EXPECT_EQ(two.Wait(), 0) << two.Stderr();
  EXPECT_EQ(second.ReadFile("ONELINER.DAT"), "");  // not the node's own directory

  std::vector<std::string> lines;
  const std::string wall = first.ReadFile("ONELINER.DAT");
  for (std::size_t at = 0, end; (end = wall.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(wall.substr(at + 11, end - at - 11));  // after the date
  std::vector<std::string> expected;
  for (int n = 1; n <= kEach; ++n) {
    expected.push_back("Demo Caller|one says " + std::to_string(n));
    expected.push_back("Other Caller|two says " + std::to_string(n));
  }
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected) << wall;
}

// Another node holding the wall's lock past the wait: the caller is told,
// the line is not on the wall, and the next try, with the lock gone, is.
TEST(OnelinerExample, ABusyWallIsSaidAndAddsNothing) {
  Wall w;
  ASSERT_TRUE(w.AtMenu()) << w.door->Stderr();
  const int lock = open(w.node.PathOf("ONELINER.DAT.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(lock, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(lock, F_OFD_SETLK, &whole), 0);
  w.door->Type("a");
  ASSERT_TRUE(w.door->WaitFor("Your line:"));
  w.door->Type("blocked\r");
  ASSERT_TRUE(w.door->WaitFor("The wall is busy; your line was not added.")) << Screen(*w.door);
  ASSERT_TRUE(w.door->WaitForRow(9, kMenu)) << Screen(*w.door);
  EXPECT_EQ(w.node.ReadFile("ONELINER.DAT"), "");
  close(lock);
  w.door->Type("a");
  ASSERT_TRUE(w.door->WaitForRow(10, "Your line:")) << Screen(*w.door);
  w.door->Type("free again\r");
  ASSERT_TRUE(w.door->WaitForRow(3, "Demo Caller free again")) << Screen(*w.door);
  w.door->Type("q");
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
  EXPECT_EQ(w.node.Log().find("blocked"), std::string::npos) << w.node.Log();
}

TEST(OnelinerExample, AHangUpInTheMiddleOfALineLosesNothingWritten) {
  Wall w({}, Entries(1, 3));
  ASSERT_TRUE(w.AtMenu()) << w.door->Stderr();
  w.door->Type("a");
  ASSERT_TRUE(w.door->WaitFor("Your line:"));
  w.door->Type("my own line\r");
  ASSERT_TRUE(w.door->WaitForRow(6, "my own line")) << Screen(*w.door);
  const std::string written = w.node.ReadFile("ONELINER.DAT");
  w.door->Type("a");
  ASSERT_TRUE(w.door->WaitFor("Your line:"));
  w.door->Type("half a li");
  ASSERT_TRUE(w.door->WaitFor("half a li"));
  w.door->HangUp();
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
  EXPECT_EQ(w.node.ReadFile("ONELINER.DAT"), written);
  EXPECT_EQ(written.substr(0, Entries(1, 3).size()), Entries(1, 3));
  EXPECT_NE(w.node.Log().find("Carrier lost"), std::string::npos) << w.node.Log();
  EXPECT_EQ(w.node.Record().timeLeft, 60);
}

TEST(OnelinerExample, WhenTheTimeRunsOutTheDoorSaysGoodbyeAndWritesBack) {
  Wall w(Caller("Demo Caller", 1), Entries(1, 1), OnTheTestClock());
  // On the test clock output the line cannot take at once waits for time
  // to pass, so the menu may need the advance too.
  ASSERT_TRUE(w.door->Connected()) << w.door->Stderr();
  ASSERT_TRUE(AMinutePasses(*w.door, "Your time is up. Thanks for visiting the wall!"))
      << Screen(*w.door);
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
  EXPECT_EQ(w.node.Record().timeLeft, 0);
  EXPECT_EQ(w.node.ReadFile("ONELINER.DAT"), Entries(1, 1));
}

// A grave code, a ^F fact, a ^X command, ^L and an escape sequence in what
// other callers wrote show as the text they are, or not at all: none acts.
TEST(OnelinerExample, CodesInOtherCallersTextShowAsText) {
  Wall w({}, Entries(1, 1) +
                 "2026-02-02|Mallory`S:|`F12:red \x06"
                 "A and \x18"
                 "touch PWNED| \x0c\x1b[2J end\r\n");
  ASSERT_TRUE(w.AtMenu()) << w.door->Stderr();
  EXPECT_EQ(w.door->Row(3), "2026-01-02 Caller 1 Line 1") << Screen(*w.door);
  EXPECT_EQ(w.door->Row(4), "2026-02-02 Mallory`S: `F12:red A and touch PWNED| [2J end")
      << Screen(*w.door);
  const int red = static_cast<int>(w.door->Row(4).find("red")) + 1;
  EXPECT_EQ(w.door->CellAt(4, red).foreground, 7);  // the wall's grey, not red
  EXPECT_EQ(w.door->Received().find("Demo Caller"), std::string::npos);

  // A caller's own codes go on the wall as typed and come back as text.
  w.door->Type("a");
  ASSERT_TRUE(w.door->WaitFor("Your line:"));
  w.door->Type("`F12:mine``\r");
  ASSERT_TRUE(w.door->WaitForRow(5, "Demo Caller `F12:mine``")) << Screen(*w.door);
  w.door->Type("q");
  EXPECT_EQ(w.door->Wait(), 0) << w.door->Stderr();
  EXPECT_FALSE(std::filesystem::exists(w.node.PathOf("PWNED")));
  const std::string wall = w.node.ReadFile("ONELINER.DAT");
  EXPECT_NE(wall.find("|Demo Caller|`F12:mine``\r\n"), std::string::npos) << wall;
}

}  // namespace
}  // namespace moki::examples
