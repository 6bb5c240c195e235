// The driver with a UTF-8 caller: the door's CP437 goes out as UTF-8 by
// every way of sending, telnet framing untouched; UTF-8 comes back as CP437
// across reads; and the watch for a cursor-position report takes the report
// out of the input and keeps every key around it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/serial/line_fixture.h"
#include "platform/serial/telnet_options.h"

namespace moki::serial_tests {
namespace {

class LineCharset : public ::testing::Test {
 protected:
  void Open(std::string_view suffix, moki::LineCharset charset) {
    env.values["MOKI_COM1"] = "fd:" + std::to_string(sockets.ours) + std::string(suffix);
    ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << LineErrorName(driver.LastError());
    driver.SetCharset(charset);
  }
  // What the caller sent that has arrived, once `count` bytes have come.
  std::string ReceiveAll(size_t count) {
    std::string got;
    for (int i = 0; i < 2000 && got.size() < count; ++i) {
      time.Tick();
      while (driver.Status() & fossil::kDataReady) got.push_back(char(driver.Receive()));
      if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }
  // Sends, and waits until the driver has read it.
  void CallerTypes(std::string_view bytes) {
    WriteAll(sockets.theirs, bytes);
    pollfd ready{sockets.ours, POLLIN, 0};
    poll(&ready, 1, kGuardMs);
    time.Tick();
    driver.Status();
  }

  SocketPair sockets;
  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  LineDriver driver{env, signals, time.Source()};
};

TEST_F(LineCharset, Utf8CallerGetsGlyphsByCharacterAndByRun) {
  Open(":raw", moki::LineCharset::kUtf8);
  driver.Transmit(0xB0);
  driver.Transmit('A');
  // Longer than the driver's buffer, so the run is sent in several pieces.
  std::string art;
  for (int i = 0; i < 3000; ++i) art += "\x1b[1m\xc9\xcd\xbb ";
  std::string expected = "░A";
  for (int i = 0; i < 3000; ++i) expected += "\x1b[1m╔═╗ ";
  std::string got;
  std::thread caller([&] { got = ReadBytes(sockets.theirs, expected.size()); });
  time.autoTick = true;
  driver.TransmitRun({reinterpret_cast<const uint8_t*>(art.data()), art.size()});
  driver.Flush();
  caller.join();
  EXPECT_TRUE(got == expected) << got.size() << " bytes of " << expected.size();
}

TEST_F(LineCharset, Cp437CallerGetsTheBytesAsTheyAre) {
  Open(":raw", moki::LineCharset::kCp437);
  TransmitAll(driver, "\xb0\xdb\xff");
  driver.Flush();
  EXPECT_EQ(ReadBytes(sockets.theirs, 3), "\xb0\xdb\xff");
}

TEST_F(LineCharset, TelnetFramingStaysAroundTranslatedText) {
  Open("", moki::LineCharset::kUtf8);
  // The no-break space is FFh in CP437: as UTF-8 it is no telnet IAC.
  TransmitAll(driver, "\xff|");
  driver.Flush();
  EXPECT_EQ(ReadBytes(sockets.theirs, 3), "\xc2\xa0|");
  // An option request and a character split across two reads.
  CallerTypes("\xe2\x96");
  CallerTypes(
      std::string{char(telnet::kIac), char(telnet::kDo), char(telnet::kOptionSuppressGoAhead)} +
      "\x91" + "x");
  EXPECT_EQ(ReceiveAll(2), "\xb0x");
  EXPECT_EQ(ReadBytes(sockets.theirs, 3), std::string({char(telnet::kIac), char(telnet::kWill),
                                                       char(telnet::kOptionSuppressGoAhead)}));
}

TEST_F(LineCharset, ReportIsTakenOutAndKeysAroundItKept) {
  Open(":raw", moki::LineCharset::kCp437);
  driver.WatchCursorReport(500);
  CallerTypes("a\x1b[A\x1b[12;");
  EXPECT_FALSE(driver.CursorReport());
  CallerTypes("4Rb");
  EXPECT_EQ(driver.CursorReport(), (CursorPosition{12, 4}));
  EXPECT_EQ(ReceiveAll(5), "a\x1b[Ab");
  // One report is taken; the next one is the caller's.
  CallerTypes("\x1b[1;1R");
  EXPECT_EQ(ReceiveAll(6), "\x1b[1;1R");
}

TEST_F(LineCharset, TelnetRequestsAreAnsweredWhileTheReportIsAwaited) {
  Open("", moki::LineCharset::kCp437);
  driver.WatchCursorReport(500);
  const std::string request = {char(telnet::kIac), char(telnet::kDo),
                               char(telnet::kOptionSuppressGoAhead)};
  CallerTypes("k\x1b[2" + request + ";7Rm");
  EXPECT_EQ(driver.CursorReport(), (CursorPosition{2, 7}));
  EXPECT_EQ(ReceiveAll(2), "km");
  EXPECT_EQ(ReadBytes(sockets.theirs, 3), std::string({char(telnet::kIac), char(telnet::kWill),
                                                       char(telnet::kOptionSuppressGoAhead)}));
}

TEST_F(LineCharset, KeysTypedBeforeTheSwitchToUtf8AreReadAsUtf8) {
  Open(":raw", moki::LineCharset::kCp437);
  driver.WatchCursorReport(500);
  CallerTypes("\xc3\xa9\x1b[3;2R\xe2\x96");
  driver.SetCharset(moki::LineCharset::kUtf8);
  CallerTypes("\x91");
  EXPECT_EQ(ReceiveAll(2), "\x82\xb0");
}

TEST_F(LineCharset, WatchThatHadItsTimeLetsGoOfAnEsc) {
  Open(":raw", moki::LineCharset::kUtf8);
  driver.WatchCursorReport(5);
  CallerTypes("\xc3\xa9\x1b");
  EXPECT_EQ(ReceiveAll(1), "\x82");
  // No descriptor shows the held Esc: the idle wait is told when it is due.
  EXPECT_GT(driver.HeldInputDueInMs(), 0);
  EXPECT_LE(driver.HeldInputDueInMs(), 5);
  time.micros += 5000;
  EXPECT_EQ(driver.HeldInputDueInMs(), 0);
  EXPECT_EQ(ReceiveAll(1), "\x1b");
  EXPECT_EQ(driver.HeldInputDueInMs(), -1);
  EXPECT_FALSE(driver.CursorReport());
}

// An Esc typed while the watch is on is a key once nothing has followed it
// for the key decoder's wait, long before the watch's end; the watch goes
// on and still takes a report, and one that comes in pieces close together.
TEST_F(LineCharset, ALoneEscIsAKeyWithinTheDecodersWait) {
  Open(":raw", moki::LineCharset::kCp437);
  driver.WatchCursorReport(3000);
  CallerTypes("\x1b");
  EXPECT_FALSE(driver.Status() & fossil::kDataReady);
  const int64_t due = driver.HeldInputDueInMs();
  EXPECT_GT(due, 0);
  EXPECT_LE(due, KeyDecoder::kEscTimeoutMs);
  time.micros += KeyDecoder::kEscTimeoutMs * 1000;
  EXPECT_EQ(driver.HeldInputDueInMs(), 0);
  EXPECT_EQ(ReceiveAll(1), "\x1b");
  EXPECT_EQ(driver.HeldInputDueInMs(), -1);
  // A report in two pieces 20 ms apart is still the terminal's.
  CallerTypes("\x1b[24");
  time.micros += 20'000;
  CallerTypes(";2Rx");
  EXPECT_EQ(driver.CursorReport(), (CursorPosition{24, 2}));
  EXPECT_EQ(ReceiveAll(1), "x");
}

// Which lines give an ANSI caller the question by default: a socket however
// it came, a telnet line; not a pty nor a connect-back line.
TEST(LineKind, SocketsAndTelnetLinesAreTold) {
  SocketPair sockets;
  PtyPair pty;
  TestListener bbs;
  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  struct {
    std::string setting;
    bool socketOrTelnet;
  } const cases[] = {
      {"fd:" + std::to_string(sockets.ours), true},
      {"fd:" + std::to_string(sockets.ours) + ":raw", true},
      {pty.path, false},
      {"fd:" + std::to_string(pty.slave), false},
      {"connect:127.0.0.1:" + std::to_string(bbs.port), false},
  };
  for (const auto& c : cases) {
    LineDriver driver{env, signals, time.Source()};
    env.values["MOKI_COM1"] = c.setting;
    ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << c.setting;
    EXPECT_EQ(driver.SocketOrTelnetLine(), c.socketOrTelnet) << c.setting;
    driver.Deinit();
    EXPECT_FALSE(driver.SocketOrTelnetLine()) << "closed: " << c.setting;
  }
  // A socket the BBS names in its drop file.
  LineDriver driver{env, signals, time.Source()};
  env.values.erase("MOKI_COM1");
  driver.OfferLine(0, BbsLine{.kind = BbsLine::Kind::kSocket,
                              .descriptor = sockets.ours,
                              .why = "DOOR32.SYS line 2 (socket handle)"});
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer);
  EXPECT_TRUE(driver.SocketOrTelnetLine());
}

}  // namespace
}  // namespace moki::serial_tests
