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
  const uint16_t port = serial_tests::FreeTcpPort();
  DoorProcess door(node.path(), {node / "dravik"}, ListenLineEnvironment(port));
  const int caller = ConnectTo(port);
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

}  // namespace
}  // namespace moki::e2e
