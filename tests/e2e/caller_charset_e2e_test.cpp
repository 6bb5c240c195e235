// The built door with a caller in each character set: CP437 as it is, UTF-8
// both ways (on a listen line and on standard input and output), and auto,
// where a libvterm terminal on a connect-back socket answers the question as
// a UTF-8 terminal or as one that takes a column a byte, or a caller stays
// silent; a key typed before the answer still ends the show. And a
// connect-back line with nothing listening.
#include <gtest/gtest.h>
#include <pty.h>

#include "e2e/collector.h"
#include "e2e/connect.h"
#include "e2e/door_node.h"
#include "e2e/vterm_caller.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

// The show's first line: shades and an accented letter of code page 437.
const std::string kCp437Line = "\xb0\xb1\xb2 caf\x82";
const std::string kUtf8Line = "░▒▓ café";
const std::string kExitKeyUtf8 = "é";
const std::string kExitKeyCp437 = "\x82";

class CallerCharsetE2e : public DoorNodeTest {
 protected:
  // A show long enough that only the exit key (é) ends it in time.
  void MakeShow() {
    platform_tests::ScratchDir texts;
    std::string show;
    for (int i = 0; i < 400; ++i) show += kCp437Line + " " + std::to_string(i) + "\r\n";
    texts.WriteFile("show.txt", show);
    MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "10", "--hold", "40",
              "--exit-key", kExitKeyCp437, "--text", texts.path() + "/show.txt"});
  }
  static std::map<std::string, std::string> Environment(const std::string& line,
                                                        const std::string& charset) {
    std::map<std::string, std::string> env = {
        {"MOKI_CONSOLE", "none"}, {"MOKI_COM1", line}, {"PATH", "/usr/bin:/bin"}};
    if (!charset.empty()) env["MOKI_CHARSET"] = charset;
    return env;
  }
  std::string Log() { return node.ReadFile("RA1.LOG"); }

  static constexpr auto kShortOfTheShow = std::chrono::seconds(15);
};

TEST_F(CallerCharsetE2e, ListenLineCallerInCp437AndInUtf8) {
  MakeShow();
  struct {
    std::string charset;
    std::string key;
    std::string shown;
    std::string notShown;
  } const cases[] = {
      {"", kExitKeyCp437, kCp437Line, "\xe2\x96\x91"},
      {"utf8", kExitKeyUtf8, kUtf8Line, "\xb0\xb1\xb2"},
  };
  for (const auto& c : cases) {
    testkit::LoopbackListener line;
    DoorProcess door(node.path(), {node / "dravik"}, Environment(line.Setting(), c.charset),
                     {line.Descriptor()});
    const int caller = CallerOf(line);
    ASSERT_GE(caller, 0);
    Collector received(caller);
    ASSERT_TRUE(received.WaitFor(c.shown)) << c.charset << ": " << received.Text();
    serial_tests::WriteAll(caller, c.key);
    EXPECT_EQ(door.Wait(kShortOfTheShow), 0) << door.Stderr();
    received.Stop();
    const std::string text = received.Text();
    EXPECT_EQ(text.find(c.notShown), std::string::npos) << c.charset;
    EXPECT_EQ(text.find("\x1b[6n"), std::string::npos) << "nothing is asked unless auto";
    close(caller);
    ExpectWrittenBack();
  }
}

TEST_F(CallerCharsetE2e, AutoAsksTheTerminalOnAConnectBackLine) {
  MakeShow();
  enum class Terminal { kUtf8, kByteAColumn, kSilent };
  struct {
    Terminal terminal;
    std::string key;
    std::string shown;
    std::string logged;
  } const cases[] = {
      {Terminal::kUtf8, kExitKeyUtf8, kUtf8Line, "Caller's terminal: UTF-8"},
      {Terminal::kByteAColumn, kExitKeyCp437, kCp437Line,
       "Caller's terminal: CP437 (a column a byte)"},
      {Terminal::kSilent, kExitKeyCp437, kCp437Line,
       "Caller's terminal: CP437 (no answer to the cursor-position request)"},
  };
  for (const auto& c : cases) {
    node.WriteFile("RA1.LOG", "");
    serial_tests::TestListener bbs;
    DoorProcess door(node.path(), {node / "dravik"},
                     Environment("connect:127.0.0.1:" + std::to_string(bbs.port) + ":raw", "auto"));
    const int caller = bbs.Accept();
    ASSERT_GE(caller, 0);
    // Typed at once, before the terminal is even asked.
    serial_tests::WriteAll(caller, c.key);
    std::string text;
    if (c.terminal == Terminal::kSilent) {
      Collector received(caller);
      EXPECT_TRUE(received.WaitFor(c.shown)) << received.Text();
      EXPECT_EQ(door.Wait(kShortOfTheShow), 0) << door.Stderr();
      text = received.Text();
    } else {
      VtermCaller terminal(caller, c.terminal == Terminal::kUtf8);
      EXPECT_TRUE(terminal.WaitFor(c.shown)) << terminal.Text();
      EXPECT_EQ(door.Wait(kShortOfTheShow), 0) << door.Stderr();
      text = terminal.Text();
    }
    EXPECT_EQ(text.rfind("\r\xef\xbf\xae\x1b[6n", 0), 0u) << "asked first";
    const std::string log = Log();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(log.find("Caller's terminal"), log.rfind("Caller's terminal")) << "logged once";
    close(caller);
  }
}

TEST_F(CallerCharsetE2e, ConnectBackWithNothingListeningSaysSo) {
  MakeShow();
  const std::string line = "connect:127.0.0.1:" + std::to_string(serial_tests::FreeTcpPort());
  DoorProcess door(node.path(), {node / "dravik"}, Environment(line, "utf8"));
  EXPECT_EQ(door.Wait(kShortOfTheShow), 0);
  const std::string said = door.Stderr();
  EXPECT_NE(said.find("Unable to initialize fossil driver!!"), std::string::npos) << said;
  EXPECT_NE(said.find("MOKI_COM1=" + line + ": connection refused"), std::string::npos) << said;
}

TEST_F(CallerCharsetE2e, StdioCallerInUtf8) {
  MakeShow();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(node.path().c_str()) != 0) _exit(126);
    ExecWith({node / "dravik"}, Environment("stdio", "utf8"));
  }
  ASSERT_GT(pid, 0);
  Collector caller(master);
  EXPECT_TRUE(caller.WaitFor(kUtf8Line)) << caller.Text();
  serial_tests::WriteAll(master, kExitKeyUtf8);
  EXPECT_EQ(WaitForExit(pid, kShortOfTheShow), 0);
  caller.Stop();
  EXPECT_EQ(caller.Text().find("\xb0\xb1\xb2"), std::string::npos);
  close(master);
}

}  // namespace
}  // namespace moki::e2e
