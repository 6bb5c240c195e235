// The built door with a caller on a socket against its listen line: a fader
// line that carries an AVATAR colour command and an ANSI sequence reaches
// the caller byte for byte, within the fader's own colours and moves.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "e2e/collector.h"
#include "e2e/connect.h"
#include "e2e/door_node.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

class OutputPath : public DoorNodeTest {};

TEST_F(OutputPath, FaderLineWithAvatarAndAnsiReachesTheCallerAsWritten) {
  const std::string line =
      "\x16\x01\x1e"
      "Avatar blue \x1b[1;31mANSI red";
  platform_tests::ScratchDir texts;
  texts.WriteFile("show.txt", line + "\r\n");
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "10", "--hold", "20", "--text",
            texts.path() + "/show.txt"});
  testkit::LoopbackListener callerLine;
  DoorProcess door(node.path(), {node / "dravik"}, ListenLineEnvironment(callerLine),
                   {callerLine.Descriptor()});
  const int caller = CallerOf(callerLine);
  ASSERT_GE(caller, 0);
  Collector received(caller);
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_TRUE(received.WaitFor(line)) << received.Text();
  // The fader's own colour steps come before it, in ANSI.
  const std::string text = received.Text();
  EXPECT_LT(text.find("\x1b[1;30m"), text.find(line));
  received.Stop();
  close(caller);
  ExpectWrittenBack();
}

// The die a test pins decides the closing credit, on every run alike.
TEST_F(OutputPath, APinnedDieDecidesTheClosingCredit) {
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--step", "1", "--hold", "1"});
  for (const char* roll : {"2", "0"}) {
    SCOPED_TRACE(roll);
    testkit::LoopbackListener line;
    auto env = ListenLineEnvironment(line);
    env["DRAVIK_TEST_DIE"] = roll;
    DoorProcess door(node.path(), {node / "dravik"}, env, {line.Descriptor()});
    const int caller = CallerOf(line);
    ASSERT_GE(caller, 0);
    Collector received(caller);
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
    received.Stop();
    // The door is gone, so what it sent ends where the connection does.
    std::string text = received.Text();
    char buffer[4096];
    for (ssize_t n; (n = read(caller, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    close(caller);
    const bool credit = text.find("Faded in by the Dravik door.") != std::string::npos;
    EXPECT_EQ(credit, std::string(roll) == "2");
  }
}

}  // namespace
}  // namespace moki::e2e
