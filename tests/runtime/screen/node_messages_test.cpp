// Internode messages: shown at a clear screen, once, as untrusted text; and
// the files that cannot be shown or deleted.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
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

}  // namespace
}  // namespace moki::testing
