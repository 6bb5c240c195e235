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

}  // namespace
}  // namespace moki::examples
