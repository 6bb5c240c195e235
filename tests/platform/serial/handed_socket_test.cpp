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
};

TEST_F(HandedSocket, TelnetWithoutNegotiationAndOpenAfterTheEnd) {
  driver.OfferSocket(0, sockets.ours);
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
  driver.OfferSocket(0, sockets.ours);
  env.values["MOKI_COM2"] = "fd:" + std::to_string(sockets.ours) + ":raw";
  ASSERT_EQ(driver.Init(1), fossil::kInitAnswer);
  TransmitAll(driver, "\xff");
  driver.Flush();
  EXPECT_EQ(ReadUntilQuiet(sockets.theirs), "\xff") << "port 1 is the sysop's raw line";
}

TEST_F(HandedSocket, TheSysopsSettingWins) {
  PtyPair pty;
  driver.OfferSocket(0, sockets.ours);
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
  driver.OfferSocket(0, pipes[0]);
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.LastError(), LineError::kNotASocket);
  EXPECT_EQ(driver.InitFailure(),
            "\xfe the BBS's socket " + std::to_string(pipes[0]) + ": not a socket");
  close(pipes[0]);
  close(pipes[1]);
  driver.OfferSocket(0, pipes[0]);
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.LastError(), LineError::kBadDescriptor);
  EXPECT_EQ(driver.InitFailure(),
            "\xfe the BBS's socket " + std::to_string(pipes[0]) + ": descriptor not open");
  env.values["MOKI_COM1"] = "ttyS0";
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.InitFailure(), "\xfe MOKI_COM1=ttyS0: malformed line setting");
}

}  // namespace
}  // namespace moki::serial_tests
