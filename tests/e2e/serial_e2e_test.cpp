// The built dravik binary with a remote caller on each kind of line: a real
// telnet client against a listen line, a pty named by path whose master the
// test reads, and standard input and output on a pty of the test's own (as
// a BBS starts a native door with forkpty). The show's bytes must reach the
// caller, the door must end with 0 and hand the session back; a caller who
// hangs up ends the session as a lost carrier.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

#include "e2e/collector.h"
#include "e2e/connect.h"
#include "e2e/door_node.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

using serial_tests::FreeTcpPort;

class SerialDoor : public DoorNodeTest {
 protected:
  // A caller at 38400 bps on COM1 with an ANSI terminal.
  void MakeNode(std::vector<std::string> options) {
    options.insert(options.begin(), {"--baud", "38400", "--com", "1", "--ansi"});
    DoorNodeTest::MakeNode(options);
  }
  std::map<std::string, std::string> Environment(const std::string& line) {
    return {{"MOKI_CONSOLE", "none"}, {"MOKI_COM1", line}, {"PATH", "/usr/bin:/bin"}};
  }
  void ExpectCarrierLostLogged() {
    EXPECT_NE(node.ReadFile("RA1.LOG").find("Carrier lost."), std::string::npos)
        << node.ReadFile("RA1.LOG");
  }
};

// Debian's telnet client on pipes; started again while the door is not yet
// listening.
class TelnetClient {
 public:
  explicit TelnetClient(uint16_t port) : port_(port) {}
  ~TelnetClient() {
    Hang();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool Connect() {
    for (int attempt = 0; attempt < 200; ++attempt) {
      Start();
      collector_ = std::make_unique<Collector>(output_);
      if (AnswerIsConnected()) return true;
      Hang();
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      collector_.reset();
      close(output_);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  Collector& received() { return *collector_; }
  // Waits for telnet to say whether it got through.
  bool AnswerIsConnected() {
    for (int waited = 0; waited < 5'000; waited += 10) {
      std::string text = collector_->Text();
      if (text.find("Connected to") != std::string::npos) return true;
      if (text.find("Unable to connect") != std::string::npos) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Closing telnet's input ends it, as a caller quitting the client.
  void Hang() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

 private:
  void Start() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[1]);
      close(out[0]);
      std::string port = std::to_string(port_);
      execlp("telnet", "telnet", "-8", "127.0.0.1", port.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  uint16_t port_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::unique_ptr<Collector> collector_;
};

bool TelnetInstalled() {
  return system("command -v telnet > /dev/null 2>&1") == 0;
}

TEST_F(SerialDoor, TelnetCallerOnAListenLineSeesTheShow) {
  if (!TelnetInstalled()) GTEST_SKIP() << "Debian's telnet is not installed";
  MakeNode({"--step", "20", "--hold", "40"});
  uint16_t port = FreeTcpPort();
  DoorProcess door(node.path(), {node / "dravik"},
                   Environment("listen:127.0.0.1:" + std::to_string(port)));
  TelnetClient caller(port);
  ASSERT_TRUE(caller.Connect());
  EXPECT_TRUE(caller.received().WaitFor(firstLine)) << caller.received().Text();
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_TRUE(caller.received().WaitFor("Connection closed by foreign host."));
  EXPECT_NE(caller.received().Text().find("\x1b["), std::string::npos) << "ANSI for an ANSI caller";
  ExpectWrittenBack();
}

TEST_F(SerialDoor, TelnetCallerQuittingIsACarrierLoss) {
  if (!TelnetInstalled()) GTEST_SKIP() << "Debian's telnet is not installed";
  MakeNode({"--step", "300", "--hold", "1000"});
  uint16_t port = FreeTcpPort();
  DoorProcess door(node.path(), {node / "dravik"},
                   Environment("listen:127.0.0.1:" + std::to_string(port)));
  TelnetClient caller(port);
  ASSERT_TRUE(caller.Connect());
  ASSERT_TRUE(caller.received().WaitFor(firstLine));
  caller.Hang();
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  ExpectWrittenBack();
  ExpectCarrierLostLogged();
}

TEST_F(SerialDoor, PtyNamedByPathCarriesTheShow) {
  MakeNode({"--step", "20", "--hold", "40"});
  serial_tests::PtyPair pty;
  termios before{};
  tcgetattr(pty.slave, &before);
  Collector caller(pty.master);
  DoorProcess door(node.path(), {node / "dravik"}, Environment(pty.path));
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
  ExpectWrittenBack();
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "the line is handed back as it was";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(SerialDoor, PtyClosedMidShowIsACarrierLoss) {
  MakeNode({"--step", "300", "--hold", "1000"});
  serial_tests::PtyPair pty;
  auto caller = std::make_unique<Collector>(pty.master);
  DoorProcess door(node.path(), {node / "dravik"}, Environment(pty.path));
  ASSERT_TRUE(caller->WaitFor(firstLine)) << caller->Text();
  caller.reset();
  pty.CloseMaster();
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  ExpectWrittenBack();
  ExpectCarrierLostLogged();
}

// The door on a pty of the test's own, as its controlling terminal and its
// standard input, output and error.
class ForkedOnPty {
 public:
  ForkedOnPty(const std::string& dir, const std::string& program,
              const std::map<std::string, std::string>& env) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      ExecWith({program}, env);
    }
  }
  ~ForkedOnPty() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    CloseMaster();
  }
  int master() const { return master_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  int Wait(int guardMs = 30'000) {
    reaped_ = true;
    return WaitForExit(pid_, std::chrono::milliseconds(guardMs));
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
};

TEST_F(SerialDoor, StdioOnTheBbssPtyCarriesTheShow) {
  MakeNode({"--step", "20", "--hold", "40"});
  ForkedOnPty door(node.path(), node / "dravik", Environment("stdio"));
  Collector caller(door.master());
  EXPECT_EQ(door.Wait(), 0) << caller.Text();
  EXPECT_TRUE(caller.WaitFor(firstLine)) << caller.Text();
  EXPECT_EQ(caller.Text().find("fossil"), std::string::npos) << "no notices on the caller's line";
  ExpectWrittenBack();
  termios after{};
  ASSERT_EQ(tcgetattr(door.master(), &after), 0);
  EXPECT_TRUE(after.c_lflag & ICANON) << "the BBS gets its pty back as it was";
  EXPECT_TRUE(after.c_lflag & ECHO);
}

TEST_F(SerialDoor, StdioPtyHungUpByTheBbsIsACarrierLoss) {
  MakeNode({"--step", "300", "--hold", "1000"});
  ForkedOnPty door(node.path(), node / "dravik", Environment("stdio"));
  auto caller = std::make_unique<Collector>(door.master());
  ASSERT_TRUE(caller->WaitFor(firstLine)) << caller->Text();
  caller.reset();
  door.CloseMaster();  // the kernel sends the door SIGHUP
  EXPECT_EQ(door.Wait(), 0);
  ExpectWrittenBack();
  ExpectCarrierLostLogged();
}

// A caller that connects without telnet manners and sends a flood of bytes,
// broken telnet sequences among them, all through the show.
TEST_F(SerialDoor, FloodingCallerIsAbsorbed) {
  MakeNode({"--step", "20", "--hold", "40"});
  uint16_t port = FreeTcpPort();
  DoorProcess door(node.path(), {node / "dravik"},
                   Environment("listen:127.0.0.1:" + std::to_string(port)));
  int fd = -1;
  for (int i = 0; i < 1000 && fd < 0; ++i) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      fd = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ASSERT_GE(fd, 0);
  Collector caller(fd);
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    // Broken subnegotiations, requests, doubled IACs, line ends and a break;
    // no letters, so the door's own exit key is not among them.
    const std::string pattern("\xff\xfa\x18\x01\xff\xfd\x03\xff\xff\r\0\r\n\xff\xf3\xff\xfb", 17);
    std::string junk;
    while (junk.size() < 65536) junk += pattern;
    while (flooding) {
      if (send(fd, junk.data(), junk.size(), MSG_NOSIGNAL) < 0) return;
    }
  });
  int exitCode = door.Wait();
  flooding = false;
  flood.join();
  EXPECT_EQ(exitCode, 0) << door.Stderr();
  EXPECT_TRUE(caller.WaitFor(firstLine)) << caller.Text().size();
  ExpectWrittenBack();
  close(fd);
}

TEST_F(SerialDoor, EndSignalWhileWaitingForACallerHandsTheSessionBack) {
  MakeNode({});
  const uint16_t port = FreeTcpPort();
  DoorProcess door(node.path(), {node / "dravik"},
                   Environment("listen:127.0.0.1:" + std::to_string(port)));
  ASSERT_TRUE(WaitUntilListening(port)) << door.Stderr();
  door.Signal(SIGTERM);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_NE(door.Stderr().find("Unable to initialize fossil driver!!"), std::string::npos)
      << door.Stderr();
  ExpectWrittenBack();
}

}  // namespace
}  // namespace moki::e2e
