// The caller's terminal asked at session start, on the built library and a
// real line: a plain caller by the BBS's word whose libvterm terminal
// answers becomes an ANSI caller (its field in colour), and the key it
// typed before the question was even put still reaches the door.
#include <gtest/gtest.h>

#include "e2e/door_node.h"
#include "e2e/vterm_caller.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

class TerminalDetectionE2e : public DoorNodeTest {};

TEST_F(TerminalDetectionE2e, APlainCallerWhoseTerminalAnswersBecomesAnsi) {
  MakeNode({"--baud", "38400", "--com", "1", "--plain"});  // the BBS says plain
  serial_tests::TestListener bbs;
  DoorProcess door(node.path(), {INPUT_DOOR_BINARY},
                   {{"MOKI_CONSOLE", "none"},
                    {"MOKI_COM1", "connect:127.0.0.1:" + std::to_string(bbs.port) + ":raw"},
                    {"INPUT_DOOR_DETECT", "1"},
                    {"PATH", "/usr/bin:/bin"}});
  const int caller = bbs.Accept();
  ASSERT_GE(caller, 0);
  // Typed at once, before the terminal is even asked.
  serial_tests::WriteAll(caller, "f");
  VtermCaller terminal(caller, false);
  ASSERT_TRUE(terminal.WaitFor("Name:")) << terminal.Text() << door.Stderr();
  serial_tests::WriteAll(caller, "ok\r");
  ASSERT_TRUE(terminal.WaitFor("Got [ok].")) << terminal.Text();
  serial_tests::WriteAll(caller, "q");
  EXPECT_EQ(door.Wait(std::chrono::seconds(15)), 0) << door.Stderr();
  const std::string text = terminal.Text();
  EXPECT_EQ(text.rfind("\r\x16\x06\x1b[6n", 0), 0u) << "asked first";
  EXPECT_NE(text.find("\x1b[1;37;44m"), std::string::npos) << "the field in colour";
  const std::string log = node.ReadFile("RA1.LOG");
  EXPECT_NE(log.find("Caller's terminal: ANSI (it answered the cursor-position request)"),
            std::string::npos)
      << log;
  close(caller);
}

}  // namespace
}  // namespace moki::e2e
