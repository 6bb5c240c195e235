// A socket the BBS hands over in its drop file: the driver uses it for its
// port when the sysop names no line there, speaks telnet on it without
// negotiating, and leaves it open and usable for the BBS after the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "platform/serial/line_fixture.h"

namespace moki::serial_tests {
namespace {

class HandedSocket : public ::testing::Test {
 protected:
  SocketPair sockets;
  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  LineDriver driver{env, signals, time.Source()};
  void Offer(int fd, bool telnet = true) {
    driver.OfferLine(
        0, {.kind = BbsLine::Kind::kSocket, .descriptor = fd, .telnet = telnet, .why = ""});
  }
};

TEST_F(HandedSocket, TelnetWithoutNegotiationAndOpenAfterTheEnd) {
  Offer(sockets.ours);
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << LineErrorName(driver.LastError());
  TransmitAll(driver,
              "a\xff"
              "b");
  driver.Flush();
  // Only the data, its IAC doubled: no option requests of our own.
  EXPECT_EQ(ReadUntilQuiet(sockets.theirs),
            "a\xff\xff"
            "b");
  driver.Deinit();

  // The BBS goes on with its caller on the same socket, both ways.
  WriteAll(sockets.ours, "back at the BBS");
  EXPECT_EQ(ReadBytes(sockets.theirs, 15), "back at the BBS");
  WriteAll(sockets.theirs, "caller");
  EXPECT_EQ(ReadBytes(sockets.ours, 6), "caller");
  EXPECT_EQ(fcntl(sockets.ours, F_GETFL) & O_NONBLOCK, 0) << "its flags put back as found";
}

TEST_F(HandedSocket, OnlyForItsOwnPort) {
  Offer(sockets.ours);
  env.values["MOKI_COM2"] = "fd:" + std::to_string(sockets.ours) + ":raw";
  ASSERT_EQ(driver.Init(1), fossil::kInitAnswer);
  TransmitAll(driver, "\xff");
  driver.Flush();
  EXPECT_EQ(ReadUntilQuiet(sockets.theirs), "\xff") << "port 1 is the sysop's raw line";
}

TEST_F(HandedSocket, TheSysopsSettingWins) {
  PtyPair pty;
  Offer(sockets.ours);
  env.values["MOKI_COM1"] = pty.path;
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer);
  TransmitAll(driver, "x");
  driver.Flush();
  EXPECT_EQ(ReadBytes(pty.master, 1), "x");
  EXPECT_EQ(ReadUntilQuiet(sockets.theirs, 20), "");
}

TEST_F(HandedSocket, AHandleThatIsNoOpenSocketIsRefused) {
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  Offer(pipes[0]);
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.LastError(), LineError::kNotASocket);
  EXPECT_EQ(driver.InitFailure(),
            "\xfe the BBS's socket " + std::to_string(pipes[0]) + ": not a socket");
  close(pipes[0]);
  close(pipes[1]);
  Offer(pipes[0]);
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.LastError(), LineError::kBadDescriptor);
  EXPECT_EQ(driver.InitFailure(),
            "\xfe the BBS's socket " + std::to_string(pipes[0]) + ": descriptor not open");
  env.values["MOKI_COM1"] = "ttyS0";
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.InitFailure(), "\xfe MOKI_COM1=ttyS0: malformed line setting");
}

// Synchronet's socket is its own loopback pair, telnet already taken off:
// the door's bytes go as they are, and the caller's come in untouched.
TEST_F(HandedSocket, ASocketWithoutTelnetCarriesBytesAsTheyAre) {
  Offer(sockets.ours, false);
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << LineErrorName(driver.LastError());
  TransmitAll(driver,
              "A\xff"
              "B");
  driver.Flush();
  EXPECT_EQ(ReadUntilQuiet(sockets.theirs),
            "A\xff"
            "B");
  WriteAll(sockets.theirs, "\xff\xfb\x01x");
  std::string got;
  for (int i = 0; i < 4; ++i) got += static_cast<char>(driver.Receive());
  EXPECT_EQ(got, "\xff\xfb\x01x") << "nothing taken for telnet";
  EXPECT_EQ(driver.HandOver(true).setting, "fd:" + std::to_string(sockets.ours) + ":raw");
}

// MOKI_LINE names the caller's line whatever port the drop file says, over
// MOKI_COMn and the BBS's socket; a program run meanwhile is told it there.
TEST_F(HandedSocket, MokiLineWinsOverThePortsSettingAndTheSocket) {
  SocketPair other;
  Offer(sockets.ours);
  env.values["MOKI_COM1"] = "fd:" + std::to_string(sockets.ours) + ":raw";
  env.values["MOKI_LINE"] = "fd:" + std::to_string(other.ours) + ":raw";
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer);
  TransmitAll(driver, "x");
  driver.Flush();
  EXPECT_EQ(ReadBytes(other.theirs, 1), "x");
  EXPECT_EQ(ReadUntilQuiet(sockets.theirs, 20), "");
  const LineHandOver handed = driver.HandOver(true);
  EXPECT_EQ(handed.variable, "MOKI_LINE");
  EXPECT_EQ(handed.setting, "fd:" + std::to_string(other.ours) + ":raw");
}

// A drop file that gives no line (ENiGMA's socket handle -1) is said to,
// unless the sysop gives one.
TEST_F(HandedSocket, NoLineFromTheDropFileNeedsTheSysops) {
  driver.OfferLine(0, {.why = "DOOR32.SYS line 2: socket handle -1, the BBS shares no socket"});
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.LastError(), LineError::kNoLineGiven);
  EXPECT_EQ(driver.InitFailure(),
            "\xfe DOOR32.SYS line 2: socket handle -1, the BBS shares no socket: no line given: "
            "name the caller's line with MOKI_LINE or --line");
  env.values["MOKI_LINE"] = "fd:" + std::to_string(sockets.ours) + ":raw";
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << driver.InitFailure();
}

}  // namespace
}  // namespace moki::serial_tests
