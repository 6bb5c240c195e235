// The output channel: centring, chunking and stop keys, seen from the
// caller's line and the local screen.
#include <gtest/gtest.h>

#include "runtime/screen/caller_fixture.h"

namespace moki::testing {
namespace {

using Channel = CallerFixture;

TEST_F(Channel, CentringPrefixMovesToTheMiddleOfTheVisibleText) {
  struct Case {
    std::string text;
    int column;
  } cases[] = {
      {"\x60"
       "C:Hello\r\n",
       39},
      {"\x60"
       "c:Hello",
       39},
      {"\x60"
       "C:",
       41},
      {"\x60"
       "C:" +
           std::string(80, 'x'),
       1},
      {"\x60"
       "C:" +
           std::string(81, 'x'),
       1},
      {"\x60"
       "C:" +
           std::string(79, 'x'),
       2},
      // Grave codes count nothing, a doubled accent neither.
      {"\x60"
       "C:\x60"
       "F1pq\x60"
       "B4:rw\x60\x60",
       39},
      // Only what comes before the first line end counts.
      {"\x60"
       "C:abcd\nefghijkl",
       39},
      {"\x60"
       "C:abcd\refghijkl",
       39},
  };
  Connect(Emulation::kAnsi);
  for (const Case& c : cases) {
    Place(1, 5);
    rt->out.Write(c.text);
    TakeSent();
    Place(1, 5);
    rt->term.MoveCursor(static_cast<uint8_t>(c.column), 5);
    const std::string expected = c.column == 1 ? "" : TakeSent();
    Place(1, 5);
    rt->out.Write(c.text);
    EXPECT_EQ(TakeSent().substr(0, expected.size()), expected) << c.text;
  }
}

TEST_F(Channel, CentredLineShowsWithoutItsPrefixAndCountsTheCallersName) {
  Connect(Emulation::kAnsi);
  Place(1, 5);
  rt->out.Write(
      "\x60"
      "C:Hello\r\n");
  EXPECT_EQ(Row(5).substr(36, 9), "  Hello  ");
  rt->exitInfo.record.SetStr(ExitInfoRecord::kUserName, 35, "Ann Caller");
  Place(1, 7);
  rt->out.Write(
      "\x60"
      "C:Hi \x06"
      "A");  // 13 visible: column 35
  EXPECT_EQ(Row(7).substr(34, 13), "Hi Ann Caller");
}

TEST_F(Channel, CentringOnlyAtTheStartOfAWrite) {
  Connect(Emulation::kAnsi);
  Place(1, 5);
  rt->out.Write(
      "x\x60"
      "C:Hello");
  // Not centred; the prefix is still a code, and shows nothing.
  EXPECT_EQ(TakeSent(), "xHello");
}

// The watch looks for a key once before each chunk.
TEST_F(Channel, StopKeyShowsTheByteItCameWithAndDropsTheRest) {
  Connect(Emulation::kAnsi);
  rt->input.stopKeys = "sS";
  CallerSends("x");  // no stop key: dropped, output goes on
  rt->out.Write("abcdef");
  EXPECT_EQ(TakeSent(), "abcdef");
  EXPECT_TRUE(rt->input.remoteKeys.empty());
  // Caught at the first chunk's look, however many keys came before it.
  CallerSends("0123456789s");
  rt->out.Write(std::string(200, 'g'));
  EXPECT_EQ(TakeSent(), "g");
  EXPECT_EQ(Row(1).substr(0, 8), "abcdefg ");
  EXPECT_EQ(rt->input.stopKeys, std::string("\0sS", 3));
  EXPECT_EQ(rt->input.remoteKeys, "s");  // left for the door to read
  rt->out.Write("more");
  EXPECT_EQ(TakeSent(), "");
}

TEST_F(Channel, AvatarCommandsReachEveryCallerAndTheLocalScreen) {
  for (Emulation mode : {Emulation::kAnsi, Emulation::kAvatar, Emulation::kPlain}) {
    Connect(mode);
    rt->out.Write(
        "\x16\x01\x1e"
        "A\x19-\x05");
    EXPECT_EQ(TakeSent(),
              "\x16\x01\x1e"
              "A\x19-\x05");
    EXPECT_EQ(Row(1).substr(0, 7), "A----- ");
    EXPECT_EQ(rt->localScreen.video.At(0, 0).attr, 0x1E);
    EXPECT_EQ(rt->out.sentAttr, 0x1E);
    rt->localScreen.ClearWindow();
  }
}

TEST_F(Channel, AnsiColourPassingThroughKeepsSentAttrInStep) {
  Connect(Emulation::kAnsi);
  rt->out.Write("\x1b[1;33mHi");
  EXPECT_EQ(rt->out.sentAttr, 0x0E);
  rt->term.SetForeground(14);  // already the caller's colour: nothing sent
  EXPECT_EQ(TakeSent(), "\x1b[1;33mHi");
}

TEST_F(Channel, PollsPushOutputAndRedrawTheMirrorOnceATick) {
  Connect(Emulation::kAnsi);
  const int flushes = LineCalls("Flush"), mirrors = console.mirrors;
  for (int i = 0; i < 20; ++i) rt->out.Write(std::string(128, 'x'));
  EXPECT_EQ(LineCalls("Flush") - flushes, 1);
  EXPECT_EQ(console.mirrors - mirrors, 1);
  EXPECT_EQ(line.transmitted.size(), 20u * 128);  // the driver has it all
  clock.Advance(60);
  rt->out.Write("y");
  EXPECT_EQ(LineCalls("Flush") - flushes, 2);
  EXPECT_EQ(console.mirrors - mirrors, 2);
}

class ReadLine : public CallerFixture {
 protected:
  void SetUp() override { Connect(Emulation::kAnsi); }
};

TEST_F(ReadLine, EditsAndEchoesToBothEnds) {
  CallerSends("a\bb\r");
  EXPECT_EQ(rt->out.ReadLine(), "b");
  EXPECT_EQ(TakeSent(), "a\b \bb\r\n");
  EXPECT_EQ(Row(1).substr(0, 2), "b ");
  EXPECT_EQ(rt->localScreen.WhereY(), 2);
}

TEST_F(ReadLine, IgnoresControlAndExtendedKeysAndBackspaceOnEmpty) {
  CallerSends("\b\t\n\x1b\x02x\r");
  console.Type(std::string("\0;", 2));  // F1 at the sysop's keyboard
  EXPECT_EQ(rt->out.ReadLine(), "x");
  EXPECT_EQ(TakeSent(), "x\r\n");
}

TEST_F(ReadLine, StoresOneGraveAccent) {
  CallerSends("\x60\r");
  EXPECT_EQ(rt->out.ReadLine(), "\x60");
}

TEST_F(ReadLine, KeysBeyondTheLineAreIgnored) {
  CallerSends(std::string(200, 'k') + "\r");
  EXPECT_EQ(rt->out.ReadLine(), std::string(126, 'k'));
  EXPECT_EQ(TakeSent(), std::string(126, 'k') + "\r\n");
}

}  // namespace
}  // namespace moki::testing
