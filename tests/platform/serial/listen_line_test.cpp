// The driver waiting for a telnet caller: the opening negotiation, data both
// ways, the connection kept across deinit and init, DTR, a port already in
// use and a wait ended by a signal.
#include <gtest/gtest.h>

#include <thread>

#include "platform/serial/line_fixture.h"
#include "platform/serial/telnet_options.h"

namespace moki::serial_tests {
namespace {

using namespace telnet;

// Values are int so that bytes above 127, such as 255 for kIac, can be listed without a narrowing
// error; each is cut to one char here.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Five commands of three bytes, 15 in all. Tests that look at later traffic first read exactly
// this many bytes, so that what remains is data or an unwanted reply.
const std::string kOpening =
    Bytes({kIac, kWill, kOptionEcho, kIac, kWill, kOptionSuppressGoAhead, kIac, kDo,
           kOptionSuppressGoAhead, kIac, kWill, kOptionBinary, kIac, kDo, kOptionBinary});

class ListenLine : public ::testing::Test {
 protected:
  // The driver member is already built when this body runs, so the setting only has to be in place
  // before a test calls Init.
  ListenLine() { env.values["MOKI_COM1"] = "listen:127.0.0.1:" + std::to_string(port); }
  ~ListenLine() override {
    // Destroying a thread that is still joinable would end the whole test program. This join
    // catches the case where Init failed and Answer returned before its own join; it also has to
    // come before callerFd is looked at, since the thread writes it.
    if (caller.joinable()) caller.join();
    if (callerFd >= 0) close(callerFd);
  }
  // A caller that keeps trying until the door listens.
  void CallIn() {
    // A thread of its own is needed because Init blocks until someone connects, and nothing
    // listens on the port before Init is called.
    caller = std::thread([this] {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port);
      // Refused tries on the loopback return quickly, so the pauses of 10 ms make the loop last
      // about kGuardMs. If no try succeeds, callerFd stays -1 and Answer reports it.
      for (int i = 0; i < kGuardMs / 10; ++i) {
        // Each try takes a new socket, because POSIX leaves the state of a socket unspecified
        // after a failed connect.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
          callerFd = fd;
          return;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  void Answer() {
    ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << LineErrorName(driver.LastError());
    // callerFd is written by the thread without a lock; the join makes it readable here.
    caller.join();
    ASSERT_GE(callerFd, 0);
  }
  // Gives up after 2000 rounds of 2 ms, about four seconds, and returns what came, so that a
  // failing comparison shows it. The inner loop empties the driver, so the result can be longer
  // than count.
  std::string ReceiveAll(size_t count) {
    std::string got;
    for (int i = 0; i < 2000 && got.size() < count; ++i) {
      time.Tick();
      while (driver.Status() & fossil::kDataReady)
        got.push_back(static_cast<char>(driver.Receive()));
      if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  uint16_t port = FreeTcpPort();
  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  // Declared after env, signals and time, which it is built from, so that it is also destroyed
  // before them.
  LineDriver driver{env, signals, time.Source()};
  std::thread caller;
  int callerFd = -1;
};

TEST_F(ListenLine, CallerIsAskedForEchoGoAheadAndBinaryThenTalks) {
  CallIn();
  Answer();
  EXPECT_EQ(ReadBytes(callerFd, kOpening.size()), kOpening);
  // The caller agrees to all five commands: a WILL is answered with DO, a DO with WILL. Only the
  // two letters behind these 15 bytes may come out as keys.
  WriteAll(callerFd, Bytes({kIac, kDo, kOptionEcho, kIac, kDo, kOptionSuppressGoAhead, kIac, kWill,
                            kOptionSuppressGoAhead, kIac, kDo, kOptionBinary, kIac, kWill,
                            kOptionBinary, 'h', 'i'}));
  EXPECT_EQ(ReceiveAll(2), "hi");
  TransmitAll(driver, "yo");
  driver.Flush();
  EXPECT_EQ(ReadUntilQuiet(callerFd), "yo") << "acknowledgements get no reply";
}

TEST_F(ListenLine, ConnectionOutlivesDeinitAndInit) {
  CallIn();
  Answer();
  ReadBytes(callerFd, kOpening.size());
  driver.Deinit();
  // The only calling thread has already ended, so this Init can succeed only with the connection
  // it kept.
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << "no second caller is waited for";
  TransmitAll(driver, "again");
  driver.Flush();
  EXPECT_EQ(ReadUntilQuiet(callerFd), "again") << "and no second negotiation";
}

TEST_F(ListenLine, LoweringDtrHangsUpOnTheCaller) {
  CallIn();
  Answer();
  ReadBytes(callerFd, kOpening.size());
  driver.SetDtr(false);
  char byte;
  // 0 is end of file: the driver's side is closed. With the opening still unread, this would
  // return a byte of it instead.
  EXPECT_EQ(read(callerFd, &byte, 1), 0);
  time.Tick();
  EXPECT_FALSE(driver.Status() & fossil::kCarrier);
}

TEST_F(ListenLine, PortAlreadyInUseFailsInit) {
  int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.LastError(), LineError::kPortInUse);
  close(taken);
}

// The sysop's end of the wait: a pipe stands for the keyboard.
struct PipeKeys final : CallerWait {
  int fds[2] = {-1, -1};
  std::string shown;
  PipeKeys() {
    // A failed pipe call leaves both ends at -1, so the write in the test fails its assertion.
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~PipeKeys() override {
    close(fds[0]);
    close(fds[1]);
  }
  void Waiting(std::string_view what) override { shown = what; }
  int KeyHandle() const override { return fds[0]; }
  // Takes one byte, whichever key it is. On an empty pipe this read would block, so it is to be
  // called only once KeyHandle is readable.
  bool GiveUp() override {
    char key;
    return read(fds[0], &key, 1) == 1;
  }
};

TEST_F(ListenLine, TheWaitIsShownAndTheSysopCanGiveItUp) {
  PipeKeys keys;
  driver.SetCallerWait(&keys);
  // The key is pressed before the wait begins and stays in the pipe, so no second thread is
  // needed.
  ASSERT_EQ(write(keys.fds[1], "x", 1), 1);
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(keys.shown, "a telnet caller on 127.0.0.1 port " + std::to_string(port) + " for COM1");
  EXPECT_EQ(driver.LastError(), LineError::kWaitGivenUp);
  EXPECT_EQ(driver.InitFailure(), "\xfe MOKI_COM1=listen:127.0.0.1:" + std::to_string(port) +
                                      ": the sysop gave up waiting for a caller");
}

TEST_F(ListenLine, EndSignalStopsTheWait) {
  // Set before Init, with nobody calling: only the signal can end the wait, and the error differs
  // from the one for a sysop giving up.
  signals.end = true;
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.LastError(), LineError::kNoCaller);
}

// A listening socket handed over as fd:N (a test harness or a BBS that chose
// the address) is waited on as a listen line: one caller taken, the opening
// negotiation unless raw, the socket closed behind it, the connection kept
// across deinit and init and passed on to a program.
TEST(HandedListener, TakesOneCallerAndStopsListening) {
  for (const bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw" : "telnet");
    TestListener listener;
    ASSERT_GT(listener.port, 0);
    const int handed = listener.fd;
    MapEnvironment env;
    env.values["MOKI_COM1"] = "fd:" + std::to_string(handed) + (raw ? ":raw" : "");
    SettableSignals signals;
    StepTime time;
    LineDriver driver{env, signals, time.Source()};
    // Already listening: the connect is taken into the backlog at once.
    const int callerFd =
        testkit::ConnectToLoopback(listener.port, std::chrono::milliseconds(kGuardMs));
    ASSERT_GE(callerFd, 0);
    ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << LineErrorName(driver.LastError());
    listener.fd = -1;  // the driver's now
    EXPECT_EQ(fcntl(handed, F_GETFD), -1) << "the listening socket is closed";
    if (!raw) {
      EXPECT_EQ(ReadBytes(callerFd, kOpening.size()), kOpening);
    }
    driver.Deinit();
    // The setting still names the listening socket, which is closed by now, so success means that
    // the kept connection was used.
    ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << "no second caller is waited for";
    TransmitAll(driver, "yo");
    driver.Flush();
    EXPECT_EQ(ReadUntilQuiet(callerFd), "yo");
    WriteAll(callerFd, "hi");
    std::string got;
    // Real time bounds this loop, since the driver's StepTime is moved by the test itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (got.size() < 2 && std::chrono::steady_clock::now() < deadline) {
      time.Tick();
      while (driver.Status() & fossil::kDataReady)
        got.push_back(static_cast<char>(driver.Receive()));
      pollfd p{driver.WaitHandle(), POLLIN, 0};
      if (got.size() < 2) poll(&p, 1, 50);
    }
    EXPECT_EQ(got, "hi");
    const LineHandOver handOver = driver.HandOver(false);
    // rfind from position 0 tests for a prefix. The number behind it must be the connection's, as
    // the next line rules out the listener's.
    EXPECT_EQ(handOver.setting.rfind("fd:", 0), 0u) << handOver.setting;
    EXPECT_NE(handOver.setting, "fd:" + std::to_string(handed) + (raw ? ":raw" : ""));
    driver.TakeBack();
    driver.Deinit();
    close(callerFd);
  }
}

}  // namespace
}  // namespace moki::serial_tests
