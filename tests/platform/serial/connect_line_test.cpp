// The driver connecting to a socket the BBS listens on: data both ways in
// telnet and raw framing, the connection kept across deinit and init and
// handed to a child, a BBS that listens a moment late, one that never does,
// and an end request during the retries.
#include "platform/serial/connect_line.h"

#include <gtest/gtest.h>

#include "platform/serial/line_fixture.h"

namespace moki::serial_tests {
namespace {

class ConnectLine : public ::testing::Test {
 protected:
  void Set(std::string_view suffix = "") {
    env.values["MOKI_COM1"] = "connect:127.0.0.1:" + std::to_string(bbs.port) + std::string(suffix);
  }

  TestListener bbs;
  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  LineDriver driver{env, signals, time.Source()};
};

TEST_F(ConnectLine, TelnetByDefaultRawWhenAsked) {
  struct {
    const char* suffix;
    std::string sent;
  } const cases[] = {{"", "a\xff\xff"}, {":raw", "a\xff"}};
  for (const auto& c : cases) {
    Set(c.suffix);
    ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << LineErrorName(driver.LastError());
    const int door = bbs.Accept();
    ASSERT_GE(door, 0);
    TransmitAll(driver, "a\xff");
    driver.Flush();
    EXPECT_EQ(ReadBytes(door, c.sent.size()), c.sent) << c.suffix;
    // No option negotiation of our own: the BBS has done it with its caller.
    EXPECT_EQ(ReadUntilQuiet(door, 20), "");
    WriteAll(door, "k");
    std::string got;
    for (int i = 0; i < 1000 && got.empty(); ++i) {
      time.Tick();
      if (driver.Status() & fossil::kDataReady) got.push_back(char(driver.Receive()));
    }
    EXPECT_EQ(got, "k");
    driver.Deinit();
    close(door);
  }
}

TEST_F(ConnectLine, ConnectionOutlivesDeinitAndIsHandedToAChild) {
  Set(":raw");
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer);
  const int door = bbs.Accept();
  driver.Deinit();
  const LineHandOver handed = driver.HandOver(false);
  EXPECT_EQ(handed.variable, "MOKI_COM1");
  ASSERT_EQ(handed.descriptors.size(), 1u);
  EXPECT_EQ(handed.setting, "fd:" + std::to_string(handed.descriptors[0]) + ":raw");
  driver.TakeBack();
  // The same connection again: the BBS sees no second one.
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer);
  TransmitAll(driver, "again");
  driver.Flush();
  EXPECT_EQ(ReadBytes(door, 5), "again");
  close(door);
}

TEST(ConnectToBbs, BbsThatListensAMomentLateIsReached) {
  const uint16_t port = FreeTcpPort();
  std::unique_ptr<TestListener> bbs;
  int pauses = 0;
  SettableSignals signals;
  LineError error = LineError::kNone;
  const int fd = ConnectToBbs("127.0.0.1", port, signals, error, {}, [&](int) {
    if (++pauses == 3) bbs = std::make_unique<TestListener>(port);
  });
  EXPECT_GE(fd, 0) << LineErrorName(error);
  EXPECT_EQ(error, LineError::kNone);
  EXPECT_EQ(pauses, 3);
  if (fd >= 0) close(fd);
}

TEST(ConnectToBbs, NothingListeningIsRefusedAfterTheBoundedRetries) {
  const uint16_t port = FreeTcpPort();
  SettableSignals signals;
  std::vector<int> pauses;
  LineError error = LineError::kNone;
  const ConnectRetry retry{4, 100, 5000};
  EXPECT_EQ(
      ConnectToBbs("127.0.0.1", port, signals, error, retry, [&](int ms) { pauses.push_back(ms); }),
      -1);
  EXPECT_EQ(error, LineError::kRefused);
  EXPECT_EQ(pauses, (std::vector<int>{100, 100, 100}));
}

TEST(ConnectToBbs, EndRequestStopsTheRetries) {
  SettableSignals signals;
  LineError error = LineError::kNone;
  int pauses = 0;
  EXPECT_EQ(ConnectToBbs("127.0.0.1", FreeTcpPort(), signals, error, {},
                         [&](int) {
                           ++pauses;
                           signals.end = true;
                         }),
            -1);
  EXPECT_EQ(error, LineError::kNoCaller);
  EXPECT_EQ(pauses, 1);
}

TEST(ConnectToBbs, RefusedLineGivesTheLineSettingMessage) {
  MapEnvironment env;
  const std::string setting = "connect:127.0.0.1:" + std::to_string(FreeTcpPort());
  env.values["MOKI_COM1"] = setting;
  SettableSignals signals;
  LineDriver driver{env, signals};
  driver.connectRetry = {2, 0, 5000};
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.InitFailure(), "\xfe MOKI_COM1=" + setting + ": connection refused");
}

}  // namespace
}  // namespace moki::serial_tests
