// The input services end to end, through the test kit: a C door on the
// real library with a caller on a socket, ANSI and plain. A field in
// colour edited with the arrows, Esc; the editor's word wrap and save; a
// pop-up menu chosen with an arrow, and the screen under it back.
#include <gtest/gtest.h>

#include <moki/testing.h>

namespace moki::examples {
namespace {

using namespace moki::testing;

constexpr std::string_view kMenu = "[F]ield [E]ditor [P]opup [Q]uit:";

TEST(InputServices, AFieldInColourEditedAndGivenUp) {
  TestNode node;
  DoorRun door(node, INPUT_DOOR_BINARY);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor(kMenu)) << door.Received();
  door.Type("f");
  ASSERT_TRUE(door.WaitFor("Name:")) << door.Received();
  // Left arrow and Home as an ANSI terminal sends them.
  door.Type("abd\x1b[Dc\x1b[Hx\r");
  ASSERT_TRUE(door.WaitFor("Got [xabcd].")) << door.Received();
  EXPECT_EQ(door.CellAt(2, 7).background, 4);  // the field on blue
  ASSERT_TRUE(door.WaitForRow(4, std::string(kMenu)));
  door.Type("f");
  ASSERT_TRUE(door.WaitForRow(5, "Name:"));
  door.Type("zz\x1b");
  ASSERT_TRUE(door.WaitFor("Cancelled.")) << door.Received();
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

TEST(InputServices, TheEditorWrapsAndSavesForAnAnsiAndAPlainCaller) {
  for (Terminal terminal : {Terminal::kAnsi, Terminal::kPlain}) {
    NodeOptions options;
    options.terminal = terminal;
    TestNode node(options);
    DoorRun door(node, INPUT_DOOR_BINARY);
    ASSERT_TRUE(door.Connected()) << door.Stderr();
    ASSERT_TRUE(door.WaitFor(kMenu)) << door.Received();
    door.Type("e");
    ASSERT_TRUE(door.WaitFor("gives up):"));
    door.Type("The quick brown fox jumps over the lazy dog again\r/S\r");
    ASSERT_TRUE(door.WaitFor("> dog again")) << door.Received();
    EXPECT_TRUE(door.WaitFor("> The quick brown fox jumps over the lazy"));
    door.Type("q");
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  }
}

TEST(InputServices, APopupMenuChosenWithAnArrowAndTheScreenBack) {
  TestNode node;
  DoorRun door(node, INPUT_DOOR_BINARY);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  ASSERT_TRUE(door.WaitFor(kMenu)) << door.Received();
  door.Type("p");
  ASSERT_TRUE(door.WaitFor(" Colour ")) << door.Received();
  ASSERT_TRUE(door.WaitFor("Green"));
  door.Type(Down());
  door.Type("\r");
  ASSERT_TRUE(door.WaitFor("Colour 1.")) << door.Received();
  // The box is gone from the caller's screen.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(door.Row(row).find("Green"), std::string::npos);
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
}

// A plain caller whose terminal answers nothing stays plain after the
// question's half second, and a key typed while it waits is kept.
// The kit's caller answers the cursor-position request as its ANSI terminal
// would, so a caller the BBS gave as plain is found to be ANSI at the start;
// the keys typed meanwhile are kept. (A silent caller is the probe's own
// tests', on the fake clock and on a real line.)
TEST(InputServices, ACallerGivenAsPlainAskedAtTheStartIsFoundAnsiAndItsKeysKept) {
  NodeOptions options;
  options.terminal = Terminal::kPlain;
  TestNode node(options);
  RunOptions run;
  run.environment["INPUT_DOOR_DETECT"] = "1";
  DoorRun door(node, INPUT_DOOR_BINARY, run);
  ASSERT_TRUE(door.Connected()) << door.Stderr();
  door.Type("f");
  ASSERT_TRUE(door.WaitFor("Name:")) << door.Received();
  door.Type("ok\r");
  ASSERT_TRUE(door.WaitFor("Got [ok].")) << door.Received();
  door.Type("q");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_NE(door.Received().find("\r\x16\x06\x1b[6n"), std::string::npos);
  // ANSI now: the field in its colour.
  EXPECT_NE(door.Received().find("\x1b[1;37;44m"), std::string::npos);
  EXPECT_NE(node.Log().find("Caller's terminal: ANSI (it answered the cursor-position request)"),
            std::string::npos)
      << node.Log();
}

}  // namespace
}  // namespace moki::examples
