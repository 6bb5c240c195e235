// The built door whose caller stops reading, told to end by SIGTERM or
// SIGHUP as a BBS or supervisor does before it kills a door: it ends
// within a few seconds, not after the whole wait for the output to drain,
// and the session record is back with the BBS.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "e2e/door_node.h"
#include "e2e/file_wait.h"

namespace moki::e2e {
namespace {

class EndSignal : public DoorNodeTest {};

TEST_F(EndSignal, WithACallerWhoNeverReadsEndsSoonAndHandsTheRecordBack) {
  for (int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signo));
    std::filesystem::remove_all(node.path());
    std::filesystem::create_directories(node.path());
    MakeNode({"--baud", "38400", "--com", "1", "--ansi"});
    int line[2];  // the door's end, the caller's
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
    const int small = 4096;
    setsockopt(line[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(line[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // The line is full before the door starts: the caller has read nothing
    // of what came before, so the door's first output can never leave.
    const std::string filler(512, 'x');
    while (send(line[0], filler.data(), filler.size(), MSG_DONTWAIT) > 0) {
    }
    DoorProcess door(node.path(), {node / "dravik"},
                     {{"MOKI_CONSOLE", "none"},
                      {"PATH", "/usr/bin:/bin"},
                      {"MOKI_COM1", "fd:" + std::to_string(line[0]) + ":raw"}});
    close(line[0]);
    ASSERT_TRUE(WaitForFileIn(node.path(), "UserDoes.1")) << "the session never started";
    door.Signal(signo);
    // Far short of the 30 seconds a normal end may wait for the caller.
    EXPECT_EQ(door.Wait(std::chrono::seconds(10)), 0) << door.Stderr();
    ExpectWrittenBack();
    close(line[1]);
  }
}

}  // namespace
}  // namespace moki::e2e
