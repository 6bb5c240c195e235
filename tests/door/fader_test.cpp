// The fader door: its configuration, the fade and how the show ends.
#include "door/fader.h"

#include <gtest/gtest.h>

#include "fakes/node_fixture.h"
#include "runtime/api/door_access.h"

namespace moki::testing {
namespace {

TEST(ConfigNumber, ReadsTheStandardForm) {
  struct Case {
    std::string text;
    int16_t value;
  } cases[] = {
      {"500", 500},  {" 250", 250},  {"\t250", 250}, {"250 ", 0},   {"250ms", 0},
      {"", 0},       {"$1F4", 500},  {"$1f4", 500},  {"-17", -17},  {"+8", 8},
      {"$", 0},      {"-", 0},       {"- 5", 0},     {"65535", -1}, {"70000", 4464},
      {"-$10", -16}, {"$FFFFF", -1}, {"1e3", 0},     {"12\x1a", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseConfigNumber(c.text), c.value) << '"' << c.text << '"';
}

class FaderTest : public NodeFixture {
 protected:
  // An ANSI caller, so the cursor can go back up for each line.
  void SetUp() override {
    Bytes info = ExitInfo();
    info.U8(675, 0x08);
    WriteNode(Config(), info);
  }
  void WriteDoorFiles(const std::string& cfg, const std::string& txt) {
    node.WriteFile("dravik.cfg", cfg);
    node.WriteFile("dravik.txt", txt);
  }
  // The door's handle on the fixture's runtime as it is now.
  Door& DoorNow() {
    door = std::make_unique<DoorOnRuntime>(*rt);
    return door->door;
  }
  // Runs a body on that door as the program does.
  int RunBody(const std::function<void()>& body) {
    return door->Run([&](Door&) {
      rt->kit.programDirectory = Dir();
      body();
    });
  }
  // Runs the door with the closing credit decided by `roll`.
  int RunFader(int roll = 0) {
    fader = std::make_unique<Fader>(DoorNow());
    fader->rollDie = [roll] { return roll; };
    return RunBody([&] { fader->Main(); });
  }
  std::unique_ptr<DoorOnRuntime> door;
  std::unique_ptr<Fader> fader;
};

TEST_F(FaderTest, ConfigLinesAfterCommentsInOrder) {
  struct Case {
    std::string cfg;
    int16_t step, hold;
    char key;
  } cases[] = {
      {"; timings\r\n500\r\n3000\r\nq\r\nz\r\n", 500, 3000, 'q'},
      {"500\r\n3000\r\n; no key\r\n", 500, 3000, '\0'},
      {"junk\r\n$64\r\nQuit\r\n", 0, 100, 'Q'},
      {"10\n20\n\n", 10, 20, '\0'},
      {"", 0, 0, '\0'},
  };
  for (const Case& c : cases) {
    node.WriteFile("dravik.cfg", c.cfg);
    Fader f(DoorNow());
    rt->kit.programDirectory = Dir();
    f.ReadConfig();
    EXPECT_EQ(f.stepDelay, c.step) << c.cfg;
    EXPECT_EQ(f.holdDelay, c.hold) << c.cfg;
    EXPECT_EQ(f.exitKey, c.key) << c.cfg;
  }
}

// Each file has its own error address, and the sysop is told which file
// it was and why, after the run-time error's own line.
TEST_F(FaderTest, MissingFilesAreRunTimeErrorTwoEachWithItsAddressAndReason) {
  auto addressLogged = [&] {
    const std::string log = node.ReadFile("RA1.LOG");
    const std::size_t at = log.rfind(" at ");
    return at == std::string::npos ? std::string() : log.substr(at + 4, 9);
  };
  node.WriteFile("dravik.txt", "x\r\n");
  EXPECT_EQ(RunFader(), 2);
  const std::string configSite = addressLogged();
  EXPECT_NE(notices.text.find("Runtime error 2 at " + configSite + ".\r\n\xfe " + Dir() +
                              "dravik.cfg: No such file or directory\r\n"),
            std::string::npos)
      << notices.text;

  node.WriteFile("dravik.cfg", "1\r\n1\r\nq\r\n");
  std::filesystem::remove(node / "dravik.txt");
  rt = std::make_unique<Runtime>(platform);  // one session per run
  notices.text.clear();
  EXPECT_EQ(RunFader(), 2);
  EXPECT_NE(addressLogged(), configSite);
  EXPECT_NE(notices.text.find("dravik.txt: No such file or directory"), std::string::npos)
      << notices.text;
}

TEST_F(FaderTest, LineIsCentredOnRowTwelveAndEndsBlack) {
  WriteDoorFiles("0\r\n0\r\n", "Hello\r\nabcd\r\n");
  EXPECT_EQ(RunFader(), 0);
  const VideoMemory& v = rt->localScreen.video;
  EXPECT_EQ(v.RowText(11).substr(36, 5), "Habcd");  // "abcd" at 38 over "Hello" at 37
  EXPECT_EQ(v.RowText(0).substr(0, 17), "Dravik Fader v1.0");
  EXPECT_EQ(v.At(37, 11).attr, 0x00);  // faded out to black
  EXPECT_EQ(v.At(0, 0).attr, 0x08);    // the header credit in dark grey
}

TEST_F(FaderTest, EachLineTakesFiveStepsAndAHold) {
  WriteDoorFiles("110\r\n550\r\n", "one\r\n\r\n");  // 2 and 10 ticks
  const uint32_t before = clock.BiosTicks();
  EXPECT_EQ(RunFader(), 0);
  EXPECT_EQ(clock.BiosTicks() - before, 2 * (5 * 2 + 10) + 13u);  // + the closing 700 ms
}

TEST_F(FaderTest, ClosingCreditOnARollOfTwo) {
  WriteDoorFiles("0\r\n0\r\n", "");
  EXPECT_EQ(RunFader(2), 0);
  EXPECT_EQ(fader->holdDelay, 2500);
  EXPECT_EQ(rt->localScreen.video.RowText(11).substr(25, 28), "Faded in by the Dravik door.");
  EXPECT_EQ(rt->localScreen.video.RowText(0), std::string(80, ' '));  // no header for it
}

TEST_F(FaderTest, EmptyTextShowsNothingWithoutTheCredit) {
  WriteDoorFiles("0\r\n0\r\n", "");
  EXPECT_EQ(RunFader(1), 0);
  for (int r = 0; r < 25; ++r) EXPECT_EQ(rt->localScreen.video.RowText(r), std::string(80, ' '));
}

TEST_F(FaderTest, ExitKeyIsComparedExactlyOneKeyPerLine) {
  WriteDoorFiles("0\r\n0\r\nq\r\n", "1\r\n2\r\n3\r\n4\r\n");
  console.Type("Qq");
  EXPECT_EQ(RunFader(), 0);
  // Q was taken after line 1, q after line 2: lines 3 and 4 never came.
  EXPECT_EQ(rt->localScreen.video.RowText(11)[38], '2');
}

TEST_F(FaderTest, ExtendedKeyEndsADoorWithoutExitKey) {
  WriteDoorFiles("0\r\n0\r\n", "1\r\n2\r\n3\r\n");
  console.Type(std::string("\0\x3b", 2));  // F1: never queued, so no end
  console.Type(std::string("\0\x47", 2));  // Home: NUL matches the key of code 0
  EXPECT_EQ(RunFader(), 0);
  EXPECT_EQ(rt->localScreen.video.RowText(11)[38], '1');
}

TEST_F(FaderTest, LongLinesStartAtTheLeftEdge) {
  WriteDoorFiles("0\r\n0\r\n", std::string(300, 'w') + "\r\nend\r\n");
  EXPECT_EQ(RunFader(), 0);
  // 255 characters from column 1 of row 12: rows 12 to 15, the last 15 wide.
  EXPECT_EQ(rt->localScreen.video.RowText(14).substr(0, 16), std::string(15, 'w') + " ");
}

TEST_F(FaderTest, ReadErrorInTheTextIsARunTimeError) {
  WriteDoorFiles("0\r\n0\r\n", "1\r\n");
  files.SetFaultHook([](std::string_view op, std::string_view path) {
    return op == "read" && path.find("dravik.txt") != std::string_view::npos ? EIO : 0;
  });
  EXPECT_EQ(RunFader(), 100);
  EXPECT_NE(node.ReadFile("RA1.LOG").find("Runtime error 100 at 0001:"), std::string::npos);
}

}  // namespace
}  // namespace moki::testing

namespace moki::testing {
namespace {

// Installed read-only: the door's own files come from DRAVIK_DIR, and a
// DOOR32.SYS named on the command line is the BBS.
TEST_F(FaderTest, OwnFilesFromDravikDirAndTheCallFromItsDropFile) {
  std::filesystem::remove(node / "Config.RA");
  node.MakeDirectory("share");
  node.WriteFile("share/dravik.cfg", "1\r\n1\r\nq\r\n");
  node.WriteFile("share/dravik.txt", "From the share\r\n");
  node.WriteFile("DOOR32.SYS",
                 "0\r\n0\r\n0\r\nBBS\r\n1\r\nAnn Caller\r\nAnn\r\n10\r\n9\r\n1\r\n1\r\n");
  env.values["DRAVIK_DIR"] = node / "share";
  fader = std::make_unique<Fader>(DoorNow());
  fader->rollDie = [] { return 0; };
  fader->dropFile = node / "DOOR32.SYS";
  EXPECT_EQ(RunBody([&] { fader->Main(); }), 0);
  EXPECT_EQ(rt->kit.bbsTypeIndex, 1);
  EXPECT_EQ(rt->localScreen.video.RowText(11).substr(32, 14), "From the share");
}

}  // namespace
}  // namespace moki::testing
