// Handing the caller's line to a child program and taking it back: what
// the child is told in MOKI_COMn, which descriptors it inherits, and that
// what the door had read before stays the door's.
#include <gtest/gtest.h>

#include "platform/serial/line_fixture.h"

namespace moki::serial_tests {
namespace {

class HandOver : public ::testing::Test {
 protected:
  bool Open(const std::string& setting) {
    env.values["MOKI_COM1"] = setting;
    return driver.Init(0) == fossil::kInitAnswer;
  }
  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  LineDriver driver{env, signals, time.Source()};
};

TEST_F(HandOver, WhatTheChildIsToldForEachKindOfLine) {
  PtyPair pty;
  SocketPair socket;
  TcpPair tcp;
  const std::string sock = std::to_string(socket.ours);
  const std::string tcpFd = std::to_string(tcp.ours);
  struct Case {
    std::string setting;
    bool keptOpen;
    std::string told;
    bool inherits;
  } cases[] = {
      {pty.path, false, pty.path, false},  // the child opens the device itself
      {"fd:" + sock, false, "fd:" + sock, true},
      {"fd:" + sock + ":raw", false, "fd:" + sock + ":raw", true},
      {"fd:" + tcpFd, true, "fd:" + tcpFd, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Open(c.setting)) << c.setting;
    if (!c.keptOpen) driver.Deinit();
    LineHandOver line = driver.HandOver(c.keptOpen);
    EXPECT_EQ(line.variable, "MOKI_COM1");
    EXPECT_EQ(line.setting, c.told) << c.setting;
    EXPECT_EQ(line.descriptors.size(), c.inherits ? 1u : 0u) << c.setting;
    driver.TakeBack();
    driver.Deinit();
  }
}

TEST_F(HandOver, KeptDevicePassesTheDoorsOwnDescriptor) {
  PtyPair pty;
  ASSERT_TRUE(Open(pty.path));
  LineHandOver line = driver.HandOver(true);
  ASSERT_EQ(line.descriptors.size(), 1u);
  EXPECT_EQ(line.setting, "fd:" + std::to_string(line.descriptors[0]) + ":raw");
  EXPECT_EQ(line.descriptors[0], driver.WaitHandle());
}

TEST_F(HandOver, InheritedSocketStaysOpenAndWhatWasReadStaysTheDoors) {
  SocketPair socket;
  ASSERT_TRUE(Open("fd:" + std::to_string(socket.ours) + ":raw"));
  ASSERT_EQ(write(socket.theirs, "ab", 2), 2);
  time.Tick();
  ASSERT_TRUE(driver.Status() & fossil::kDataReady);
  driver.Deinit();
  driver.HandOver(false);
  // The child has the socket meanwhile: it is not closed under the caller.
  ASSERT_EQ(write(socket.ours, "c", 1), 1);
  char got = 0;
  ASSERT_EQ(read(socket.theirs, &got, 1), 1);
  EXPECT_EQ(got, 'c');
  driver.TakeBack();
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer);
  time.Tick();
  ASSERT_TRUE(driver.Status() & fossil::kDataReady);
  EXPECT_EQ(driver.Receive(), 'a');
  EXPECT_EQ(driver.Receive(), 'b');
}

TEST_F(HandOver, NothingOpenedNothingToTell) {
  EXPECT_EQ(driver.HandOver(false).setting, "");
  EXPECT_EQ(driver.HandOver(false).variable, "");
}

}  // namespace
}  // namespace moki::serial_tests
