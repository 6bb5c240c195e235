// Internode messages: shown at a clear screen, once, as untrusted text; and
// the files that cannot be shown or deleted.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <random>

#include "runtime/screen/caller_fixture.h"

namespace moki::testing {
namespace {

const std::string kClear = ":\b \b\x1b[0;36m\x1b[2J\x1b[H";

class NodeMessagesTest : public CallerFixture {
 protected:
  void SetUp() override {
    Connect(Emulation::kAnsi);
    rt->config.configRecord.SetU8(ConfigRecord::kMultiLine, 1);
    rt->config.systemDirectory = Dir();
    rt->drop.nodeNumber = 3;
  }
  bool MessageThere() const { return std::filesystem::exists(Dir() + "NODE3.RA"); }
  // Runs a clear screen that must end the program; answers how.
  ProgramEnd ClearScreenEnds() {
    try {
      rt->term.ClearScreen();
    } catch (const ProgramEnd& end) {
      return end;
    }
    ADD_FAILURE() << "the clear screen did not end the program";
    return {};
  }
};

TEST_F(NodeMessagesTest, ShownOnceThenClearedAndDeleted) {
  node.WriteFile("NODE3.RA",
                 "Hello from node 2\r\n\x60"
                 "C:Hi\r\n");
  rt->term.ClearScreen();
  // Each character is a write of its own, so the prefix does not centre;
  // it is still a code, and shows nothing.
  EXPECT_EQ(TakeSent(), kClear + "Hello from node 2\r\nHi\r\n" + kClear);
  EXPECT_FALSE(MessageThere());
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), kClear);
}

TEST_F(NodeMessagesTest, SingleLineSystemReadsNothing) {
  rt->config.configRecord.SetU8(ConfigRecord::kMultiLine, 0);
  node.WriteFile("NODE3.RA", "Hello\r\n");
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), kClear);
  EXPECT_TRUE(MessageThere());
}

TEST_F(NodeMessagesTest, NodeFilePathWinsOverTheSystemDirectory) {
  std::filesystem::create_directory(Dir() + "nodes");
  rt->config.configRecord.SetStr(ConfigRecord::kNodeFilePath, 60, Dir() + "nodes");
  node.WriteFile("nodes/NODE3.RA", "via path\r\n");
  node.WriteFile("NODE3.RA", "not this\r\n");
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), kClear + "via path\r\n" + kClear);
  EXPECT_TRUE(MessageThere());
}

TEST_F(NodeMessagesTest, PauseMarkWaitsForEnterAtEitherEnd) {
  node.WriteFile("NODE3.RA",
                 "ab\x01"
                 "cd\r\n");
  // x is ignored; so is an extended key whose scan code is 13.
  console.Type(std::string("\0\r", 2));
  CallerSends("x\r");
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), kClear + "abcd\r\n" + kClear);
  EXPECT_TRUE(line.received.empty());
  EXPECT_TRUE(rt->input.remoteKeys.empty());
}

TEST_F(NodeMessagesTest, EmptyMessageIsDeletedAndClearsOnceMore) {
  node.WriteFile("NODE3.RA", "");
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), kClear + kClear);
  EXPECT_FALSE(MessageThere());
}

TEST_F(NodeMessagesTest, MessageTextIsUntrustedAndTrustComesBack) {
  node.WriteFile("NODE3.RA", "msg\r\n");
  std::string trust;
  rt->hooks.charSentHook = [&](char) { trust += rt->codes.Trusted() ? 'T' : 'u'; };
  rt->term.ClearScreen();
  const std::string cleared(kClear.size(), 'T');
  EXPECT_EQ(trust, cleared + "uuuuu" + cleared);
  EXPECT_TRUE(rt->codes.Trusted());
}

// Another user's message must not run a program or show a file; the same
// codes written by the door itself do both.
TEST_F(NodeMessagesTest, MessageRunsNothingAndShowsNoFile) {
  rt->config.configRecord.SetU8(ConfigRecord::kControlXEnabled, 1);
  node.WriteFile("SECRET.ASC", "the secret\r\n");
  const std::string codes = "a\x18/bin/prog arg|b\x0b!SECRET|c\x1b[1;31mred\x1b[0m";
  node.WriteFile("NODE3.RA", codes + "\r\n");
  rt->term.ClearScreen();
  const std::string sent = TakeSent();
  EXPECT_TRUE(processes.runs.empty());
  EXPECT_EQ(sent.find("the secret"), std::string::npos);
  EXPECT_NE(sent.find("abc\x1b[1;31mred"), std::string::npos) << sent;
  EXPECT_FALSE(MessageThere());

  node.WriteFile("EXITINFO.BBS", ExitInfo().data);  // written back around a program
  rt->exitInfo.exitInfoPath = Dir() + "EXITINFO.BBS";
  rt->flags.exitInfoLoaded = true;
  rt->kit.initialDirectory = Dir();
  rt->out.Write(codes);
  EXPECT_EQ(processes.runs.size(), 1u);
  EXPECT_NE(TakeSent().find("the secret"), std::string::npos);
}

TEST_F(NodeMessagesTest, MessageBeingWrittenByAnotherNodeWaits) {
  node.WriteFile("NODE3.RA", "half a mess");
  OpenResult writer =
      files.Open(Dir() + "NODE3.RA", Access::kWrite, Sharing::kDenyAll, Disposition::kOpenExisting);
  ASSERT_EQ(writer.error, dos::kOk);
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), kClear);
  EXPECT_TRUE(MessageThere());
}

TEST_F(NodeMessagesTest, MessageThatCannotBeDeletedIsARunTimeError) {
  node.WriteFile("NODE3.RA", "stuck\r\n");
  files.SetFaultHook(
      [](std::string_view op, std::string_view) { return op == "delete" ? EACCES : 0; });
  const ProgramEnd end = ClearScreenEnds();
  EXPECT_TRUE(end.runtimeError);
  EXPECT_EQ(end.exitCode, dos::kAccessDenied);
  EXPECT_EQ(TakeSent(), kClear + "stuck\r\n");
  EXPECT_TRUE(rt->codes.Trusted());
}

TEST_F(NodeMessagesTest, ReadFailureIsARunTimeErrorAndTrustComesBack) {
  node.WriteFile("NODE3.RA", "unreadable\r\n");
  files.SetFaultHook([](std::string_view op, std::string_view) { return op == "read" ? EIO : 0; });
  const ProgramEnd end = ClearScreenEnds();
  EXPECT_TRUE(end.runtimeError);
  EXPECT_TRUE(rt->codes.Trusted());
}

TEST_F(NodeMessagesTest, HugeMessageIsShownOnlyInPart) {
  std::string text;
  while (text.size() < 4 * NodeMessages::kShownLimit) text += std::string(78, 'z') + "\r\n";
  node.WriteFile("NODE3.RA", text);
  rt->term.ClearScreen();
  const std::string sent = TakeSent();
  EXPECT_LE(sent.size(), NodeMessages::kShownLimit + 2 * kClear.size() + 80);
  EXPECT_GE(sent.size(), NodeMessages::kShownLimit);
  EXPECT_FALSE(MessageThere());
}

TEST_F(NodeMessagesTest, BinaryMessageIsShownAndDeleted) {
  std::mt19937 random(6);
  std::string bytes(4096, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  for (char& b : bytes) b = b == '\x01' ? 'A' : b;  // no pause marks: nobody presses Enter
  node.WriteFile("NODE3.RA", bytes);
  rt->term.ClearScreen();
  EXPECT_FALSE(MessageThere());
  EXPECT_TRUE(rt->codes.Trusted());
}

// A message that clears the screen must not show itself again from inside
// its own showing. Should it, the second showing takes the file away, so a
// fault ends here instead of overflowing the stack.
TEST_F(NodeMessagesTest, MessageThatClearsTheScreenIsShownOnce) {
  for (const char* clear : {"S:", "s:"}) {
    SCOPED_TRACE(clear);
    node.WriteFile("NODE3.RA", std::string("#") + CodeTranslator::kGrave + clear + "x\r\n");
    int shows = 0;
    rt->hooks.charSentHook = [&](char ch) {
      if (ch == '#' && ++shows == 2) std::filesystem::remove(Dir() + "NODE3.RA");
    };
    try {
      rt->term.ClearScreen();
    } catch (const ProgramEnd& end) {
      ADD_FAILURE() << "ended with " << end.exitCode;
    }
    rt->hooks.charSentHook = nullptr;
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(TakeSent(), kClear + "#" + kClear + "x\r\n" + kClear);
    EXPECT_FALSE(MessageThere());
  }
}

// A hot key at a ^A pause that clears the screen (a function-key macro does
// before it runs its program) shows no message; and a message that is gone
// when the pause ends (the program took it) is no error.
TEST_F(NodeMessagesTest, HotKeyAtAPauseNeitherShowsAgainNorFailsTheDelete) {
  const uint8_t scan = 0x68;
  struct Case {
    const char* name;
    std::function<void()> hotKey;
    std::string sent;
  } cases[] = {
      {"clears the screen", [&] { rt->term.ClearScreen(); }, kClear + "ab" + kClear + "cd\r\n"},
      {"takes the file", [&] { std::filesystem::remove(Dir() + "NODE3.RA"); }, kClear + "abcd\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node.WriteFile("NODE3.RA",
                   "ab\x01"
                   "cd\r\n");
    rt->hooks.hotKeys[scan] = c.hotKey;
    // Pressed as the message reaches its pause.
    rt->hooks.charSentHook = [&](char ch) {
      if (ch == 'b') console.Type(std::string("\0\x68\r\r", 4));
    };
    try {
      rt->term.ClearScreen();
    } catch (const ProgramEnd& end) {
      ADD_FAILURE() << "ended with " << end.exitCode;
    }
    rt->hooks.charSentHook = nullptr;
    EXPECT_EQ(TakeSent(), c.sent + kClear);
    EXPECT_FALSE(MessageThere());
    rt->input.localKeys.clear();
    console.keys.clear();
  }
}

// Another user's escape sequences reach the caller only when they colour
// or move; every other one is dropped at both ends, including one made by
// a code or carried by an AVATAR repeat.
TEST_F(NodeMessagesTest, OnlyColourAndCursorMovesPassFromAMessage) {
  const std::string grave(1, CodeTranslator::kGrave);
  struct Case {
    const char* name;
    std::string message, sent;
  } cases[] = {
      {"colour and moves", "a\x1b[1;31mb\x1b[2;5Hc\x1b[3Cd\x1b[mz",
       "a\x1b[1;31mb\x1b[2;5Hc\x1b[3Cd\x1b[mz"},
      {"clipboard write", "a\x1b]52;c;ZWNobw==\x07z", "az"},
      {"title, ended by ST", "a\x1b]0;owned\x1b\\z", "az"},
      {"a title cut short by a colour", "a\x1b]0;x\x1b[31mz", "a\x1b[31mz"},
      {"device control string", "a\x1bP1$qm\x1b\\z", "az"},
      {"device status request", "a\x1b[6nz", "az"},
      {"private mode", "a\x1b[?1049hz", "az"},
      {"erase display", "a\x1b[2Jz", "az"},
      {"reset",
       "a\x1b"
       "cz",
       "az"},
      {"character set", "a\x1b(0z", "az"},
      {"cut by a line's end", "a\x1b[31\r\nmz", "a\r\nmz"},
      {"too long to be a colour", "a\x1b[" + std::string(40, '1') + "mz", "az"},
      {"a repeated ESC", "a" + grave + "D27,1:]0;owned\x07z", "a]0;owned\x07z"},
      {"an AVATAR repeat of ESC", "a\x19\x1b[31mz", "a\x19z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node.WriteFile("NODE3.RA", c.message + "\r\n");
    rt->term.ClearScreen();
    EXPECT_EQ(TakeSent(), kClear + c.sent + "\r\n" + kClear);
  }
}

// A repeated AVATAR pattern is text at both ends: its copies are never read
// as codes again, so a few bytes cannot multiply a wait or a code.
TEST_F(NodeMessagesTest, AvatarPatternInAMessageIsRepeatedAsText) {
  const std::string grave(1, CodeTranslator::kGrave);
  std::string waits, bars;
  // The line's own CR is the first pattern's count: 13 copies.
  for (int i = 0; i < 13; ++i) waits += "\x17X";
  for (int i = 0; i < 3; ++i) bars += grave + "D196,40:";
  struct Case {
    const char* name;
    std::string file, sent;
  } cases[] = {
      {"a wait repeated", "\x16\x19\x02\x17X\n", waits + "\n"},
      {"a grave repeat repeated", "\x16\x19\x09" + grave + "D196,40:\x03\r\n", bars + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node.WriteFile("NODE3.RA", c.file);
    const int64_t before = clock.msSinceMidnight;
    rt->term.ClearScreen();
    EXPECT_LT(clock.msSinceMidnight - before, 1000);
    EXPECT_EQ(TakeSent(), kClear + c.sent + kClear);
  }
}

// Only a whole allowed sequence reaches the caller. Here a ^K and a grave
// accent are open when the sequence comes: neither takes its ESC or its
// parameters (they gave back a lone ESC and made "[0m" a colour code); the
// codes go on with the text after it.
TEST_F(NodeMessagesTest, NoLoneEscapeReachesTheCaller) {
  node.WriteFile("NODE3.RA", "A\x0b\x60\x1b\x1b[0mB\r\n");
  rt->term.ClearScreen();
  EXPECT_EQ(TakeSent(), kClear + "A\x1b[0m\x60" + "B\r" + kClear);
}

// The start of a session clears the screen; a message there that clears it
// again lets the door run on and end as usual, with the message gone.
using NodeMessagesSession = NodeFixture;

TEST_F(NodeMessagesSession, MessageThatClearsTheScreenAtStartEndsNormally) {
  WriteNode();
  node.WriteFile("NODE1.RA", "#" + std::string(1, CodeTranslator::kGrave) + "S:\r\n");
  int shows = 0;
  const int code = RunDoor([&] {
    // Bounds a fault: a second showing takes the file away.
    rt->hooks.charSentHook = [&](char ch) {
      if (ch == '#' && ++shows == 2) std::filesystem::remove(Dir() + "NODE1.RA");
    };
    rt->kit.StartSession();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shows, 1);
  EXPECT_FALSE(std::filesystem::exists(Dir() + "NODE1.RA"));
}

}  // namespace
}  // namespace moki::testing
