// The built door with a caller on a socket: a fader line that carries a
// display-file code shows the sysop's screen, paged with the More prompt of
// the node's own prompt file; the caller answers it and gets what follows.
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

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

class DisplayFileDoor : public DoorNodeTest {};

TEST_F(DisplayFileDoor, MorePromptIsAnsweredAndTheRestFollows) {
  platform_tests::ScratchDir texts;
  texts.WriteFile("show.txt", "\x0b!NEWS|\r\n");
  MakeNode({"--baud", "38400", "--com", "1", "--ansi", "--lines", "10", "--step", "10", "--hold",
            "10", "--text", texts.path() + "/show.txt"});
  std::string news;
  for (int i = 1; i <= 12; ++i) news += "news " + std::to_string(i) + "\r\n";
  node.WriteFile("NEWS.ANS", news);
  testkit::LoopbackListener line;
  DoorProcess door(node.path(), {node / "dravik"}, ListenLineEnvironment(line),
                   {line.Descriptor()});
  const int caller = CallerOf(line);
  ASSERT_GE(caller, 0);
  Collector received(caller);
  // Every fade step writes the line again, so the file is shown once per
  // step: the first time the caller reads on with Enter, then says no.
  const std::string prompt = "Continue? [Yes/no/=]";
  for (int shown = 1;; ++shown) {
    bool more = false;
    for (int waited = 0; waited < 20'000 && !more; waited += 10) {
      more = Count(received.Text(), prompt) >= shown;
      if (!more) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!more) break;
    const char* answer = shown == 1 ? "\r" : "n";
    ASSERT_EQ(write(caller, answer, 1), 1);
    if (shown == 6) break;
  }
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  received.Stop();
  const std::string text = received.Text();
  EXPECT_EQ(Count(text, prompt), 6) << text;
  // A page of nine lines (ten rows, the counter starting at one), then the
  // prompt in the prompt file's yellow.
  const std::size_t first = text.find(prompt);
  EXPECT_NE(text.find("news 9\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(0, first).find("news 10"), std::string::npos);
  EXPECT_NE(text.rfind("33m", first), std::string::npos);
  // Enter showed the rest of the first showing; no showed no more.
  EXPECT_EQ(Count(text, "news 12\r\n"), 1);
  EXPECT_EQ(Count(text, "news 9\r\n"), 6);
  close(caller);
  ExpectWrittenBack();
}

}  // namespace
}  // namespace moki::e2e
