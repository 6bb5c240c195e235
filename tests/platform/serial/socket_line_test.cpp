// The driver on an inherited socket (fd:N and fd:N:raw): telnet framing both
// ways, answers to negotiation, carrier and hang-up, DTR handing the socket
// back, break,
// drain, and a caller that floods while it does not read.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "platform/serial/line_fixture.h"
#include "platform/serial/telnet_options.h"
#include "runtime/serial/fossil.h"

namespace moki::serial_tests {
namespace {

using namespace telnet;

// Built byte by byte and not from a C string, so a 0 in the list stays in the text, as the CR NUL
// pair below needs.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

class SocketLine : public ::testing::Test {
 protected:
  // Port index 1 is COM2. A test may call this again with another suffix to open the same socket
  // in the other mode.
  void Open(std::string_view suffix = "") {
    env.values["MOKI_COM2"] = "fd:" + std::to_string(sockets.ours) + std::string(suffix);
    ASSERT_EQ(driver.Init(1), fossil::kInitAnswer) << LineErrorName(driver.LastError());
  }
  // The tick comes first because Status asks the line anew only once time has moved; without it a
  // change at the caller's end could go unseen.
  uint16_t FreshStatus() {
    time.Tick();
    return driver.Status();
  }
  // Everything the caller sent that has arrived as data, once it has all come.
  std::string ReceiveAll(size_t count) {
    std::string got;
    for (int i = 0; i < 2000 && got.size() < count; ++i) {
      while (FreshStatus() & fossil::kDataReady) got.push_back(static_cast<char>(driver.Receive()));
      if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
  }

  SocketPair sockets;
  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  LineDriver driver{env, signals, time.Source()};
};

TEST_F(SocketLine, TelnetDoublesIacOnOutput) {
  Open();
  TransmitAll(driver, Bytes({'a', kIac, 'b'}));
  driver.Flush();
  EXPECT_EQ(ReadBytes(sockets.theirs, 4), Bytes({'a', kIac, kIac, 'b'}));
}

TEST_F(SocketLine, TextRunsAreFramedLikeSingleCharacters) {
  Open();
  time.autoTick = true;  // the drain wait looks at the line again each time
  SleepingClock clock;
  SessionFlags flags;
  DoorHooks hooks;
  NoSignals noSignals;
  FossilPort port{driver, clock, flags, hooks, noSignals};
  port.SetComPort(1);
  std::string text, expected;
  for (int i = 0; i < 20'000; ++i) {
    // Every seventh character is an IAC, at 0, 7 and so on up to 19999: 2858 of them, so 20,000
    // characters become 22,858 bytes on the line.
    char c = static_cast<char>(i % 7 == 0 ? kIac : 'a' + i % 26);
    text.push_back(c);
    expected.push_back(c);
    // Both sides are compared as char: where char is signed, the byte 255 reads as -1 and would
    // not equal the int 255.
    if (c == static_cast<char>(kIac)) expected.push_back(c);
  }
  std::string got;
  std::thread caller([&] { got = ReadBytes(sockets.theirs, expected.size()); });
  port.SendString(text);
  port.Flush();
  port.WaitOutputDrained();
  caller.join();
  // Compared inside EXPECT_TRUE so that a failure prints two sizes and not thousands of bytes.
  EXPECT_TRUE(got == expected) << got.size() << " bytes of " << expected.size();
  // It ended because the caller had it all, not at the bound of 30 seconds.
  EXPECT_LT(clock.sleeps, 3000);
}

TEST_F(SocketLine, RawSendsEveryByteAsItIs) {
  Open(":raw");
  TransmitAll(driver, Bytes({'a', kIac, 'b'}));
  driver.Flush();
  EXPECT_EQ(ReadBytes(sockets.theirs, 3), Bytes({'a', kIac, 'b'}));
}

TEST_F(SocketLine, TelnetInputArrivesAsPlainKeysAndRequestsAreAnswered) {
  Open();
  // Eleven bytes become five keys: CR LF gives CR, the WILL request vanishes from the data, a
  // doubled IAC gives one 0xff, and CR NUL gives CR. The request is refused with DONT.
  WriteAll(sockets.theirs, Bytes({'x', '\r', '\n', kIac, kWill, 31, 'y', kIac, kIac, '\r', 0}));
  EXPECT_EQ(ReceiveAll(4), "x\ry\xff\r");
  EXPECT_EQ(ReadBytes(sockets.theirs, 3), Bytes({kIac, kDont, 31}));
}

TEST_F(SocketLine, SequenceSplitAcrossReadsStillDecodes) {
  Open();
  WriteAll(sockets.theirs, Bytes({'a', kIac}));
  // Waiting for the "a" makes the driver read the lone IAC before the rest is written. Otherwise
  // both writes could arrive in one read and nothing would be split.
  EXPECT_EQ(ReceiveAll(1), "a");
  WriteAll(sockets.theirs, Bytes({kDo, kOptionEcho, 'z'}));
  EXPECT_EQ(ReceiveAll(1), "z");
  EXPECT_EQ(ReadBytes(sockets.theirs, 3), Bytes({kIac, kWill, kOptionEcho}));
}

// What went into the caller's queue has been handed over, read or not: a
// display's end must not wait for the caller to read it.
TEST_F(SocketLine, OutputInTheCallersQueueIsSent) {
  Open(":raw");
  TransmitAll(driver, "the end of a display");
  driver.Flush();
  // Checked before the caller reads anything; after the read it would prove nothing about a queue
  // that is still full.
  EXPECT_TRUE(FreshStatus() & fossil::kOutputEmpty);
  EXPECT_EQ(ReadBytes(sockets.theirs, 20), "the end of a display");
}

// Over TCP, what the caller has not acknowledged yet has left too, and a
// last short segment is not held back for that acknowledgement.
TEST_F(SocketLine, TcpOutputOnItsWayIsSent) {
  TcpPair tcp;
  // Init is called directly, since Open would put the socket pair's number in the setting.
  env.values["MOKI_COM2"] = "fd:" + std::to_string(tcp.ours) + ":raw";
  ASSERT_EQ(driver.Init(1), fossil::kInitAnswer);
  // Nobody reads the other end, so up to 60,000 bytes pile up in the TCP queues while each round
  // must still report its output as sent.
  for (int round = 0; round < 20; ++round) {
    TransmitAll(driver, std::string(3000, 'x'));
    driver.Flush();
    EXPECT_TRUE(FreshStatus() & fossil::kOutputEmpty) << "round " << round;
  }
}

TEST_F(SocketLine, RawInputIsNotInterpreted) {
  Open(":raw");
  // In telnet mode the first three bytes would be taken as a request and CR LF would shrink to CR;
  // here all five must arrive.
  std::string input = Bytes({kIac, kDo, 1, '\r', '\n'});
  WriteAll(sockets.theirs, input);
  EXPECT_EQ(ReceiveAll(input.size()), input);
}

TEST_F(SocketLine, CallerClosingIsSeenAtTheNextLook) {
  Open();
  EXPECT_TRUE(FreshStatus() & fossil::kCarrier);
  sockets.CloseTheirs();
  EXPECT_FALSE(FreshStatus() & fossil::kCarrier);
  // Three times the buffer's capacity, so the driver has to get rid of text it can no longer send
  // instead of waiting for room.
  TransmitAll(driver, std::string(3 * LineDriver::kTransmitCapacity, 'z'));
  driver.Flush();
  EXPECT_EQ(driver.Receive(), 0);
  EXPECT_EQ(driver.WaitHandle(), -1);
}

TEST_F(SocketLine, TextAfterAHangUpCostsNothing) {
  Open();
  SleepingClock clock;
  SessionFlags flags;
  DoorHooks hooks;
  NoSignals noSignals;
  FossilPort port{driver, clock, flags, hooks, noSignals};
  port.SetComPort(1);
  sockets.CloseTheirs();
  // This look notices the hang-up. It comes before the count is taken, so that its own system
  // calls are not charged to the text.
  EXPECT_FALSE(port.CarrierPresent());
  uint64_t before = driver.SystemCalls();
  port.SendString(std::string(1 << 20, 'x'));
  EXPECT_EQ(driver.SystemCalls(), before);
}

TEST_F(SocketLine, ConnectionResetIsSeenAtTheNextLook) {
  TcpPair tcp;
  env.values["MOKI_COM1"] = "fd:" + std::to_string(tcp.ours);
  ASSERT_EQ(driver.Init(0), fossil::kInitAnswer);
  EXPECT_TRUE(FreshStatus() & fossil::kCarrier);
  // Linger switched on with a time of zero makes close send a reset instead of an orderly end of
  // the connection.
  linger hard{1, 0};
  setsockopt(tcp.theirs, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  tcp.CloseTheirs();
  TransmitAll(driver, "after the reset");
  driver.Flush();
  EXPECT_FALSE(FreshStatus() & fossil::kCarrier);
}

TEST_F(SocketLine, HangUpWhileTheBufferIsFullEndsTheWait) {
  Open();
  std::thread caller([this] {
    // One byte received shows that sending has begun, so the hang-up falls in the middle of it.
    ReadBytes(sockets.theirs, 1);
    sockets.CloseTheirs();
  });
  TransmitAll(driver, std::string(16 << 20, 'q'));
  caller.join();
  EXPECT_FALSE(FreshStatus() & fossil::kCarrier);
}

// A hang-up (Alt-H) on a socket the BBS handed over: the door lets go of
// it and ends; the BBS takes the call back on it, both ways.
TEST_F(SocketLine, LoweringDtrHandsTheSocketBackWithoutShuttingItDown) {
  Open();
  driver.SetDtr(false);
  EXPECT_FALSE(FreshStatus() & fossil::kCarrier);
  driver.Deinit();
  EXPECT_NE(fcntl(sockets.ours, F_GETFD), -1) << "inherited, so not closed";
  // Both directions are tried because a shutdown acts on the connection and not on one descriptor:
  // it would cut off the BBS as well, even with its socket still open.
  EXPECT_EQ(write(sockets.ours, "k", 1), 1);
  EXPECT_EQ(ReadBytes(sockets.theirs, 1), "k") << "the caller still hears the BBS";
  EXPECT_EQ(write(sockets.theirs, "j", 1), 1);
  EXPECT_EQ(ReadBytes(sockets.ours, 1), "j") << "and the BBS the caller";
}

TEST_F(SocketLine, DeinitLeavesTheInheritedSocketOpenAndWorking) {
  Open();
  driver.Deinit();
  EXPECT_EQ(driver.Status(), 0);
  EXPECT_EQ(write(sockets.ours, "k", 1), 1);
  EXPECT_EQ(ReadBytes(sockets.theirs, 1), "k");
}

TEST_F(SocketLine, BreakIsTelnetBrkOrNothing) {
  Open();
  driver.Break(true);
  driver.Break(false);
  TransmitAll(driver, "a");
  driver.Flush();
  // Two Break calls give one IAC BRK: switching the break on sends it, switching it off adds
  // nothing.
  EXPECT_EQ(ReadBytes(sockets.theirs, 3), Bytes({kIac, kBreak, 'a'}));

  Open(":raw");
  driver.Break(true);
  driver.Break(false);
  TransmitAll(driver, "b");
  driver.Flush();
  // Reads until the line is quiet, so that stray bytes of a break would show up beside the "b".
  EXPECT_EQ(ReadUntilQuiet(sockets.theirs), "b");
}

TEST_F(SocketLine, PurgeWithBreakThroughThePort) {
  Open();
  SleepingClock clock;
  SessionFlags flags;
  DoorHooks hooks;
  NoSignals noSignals;
  FossilPort port{driver, clock, flags, hooks, noSignals};
  port.SetComPort(1);
  port.sendBreak = true;
  port.SendString("dropped");
  port.PurgeOutput();
  port.SendString("kept");
  port.Flush();
  // The first text was still waiting in the buffer when it was purged, so the break is the first
  // thing the caller gets.
  EXPECT_EQ(ReadUntilQuiet(sockets.theirs), Bytes({kIac, kBreak, 'k', 'e', 'p', 't'}));
  EXPECT_EQ(clock.sleeps, 2);
}

TEST_F(SocketLine, DrainWaitsUntilTheCallerHasReadIt) {
  time.autoTick = true;
  Open(":raw");
  SleepingClock clock;
  SessionFlags flags;
  DoorHooks hooks;
  NoSignals noSignals;
  FossilPort port{driver, clock, flags, hooks, noSignals};
  port.SetComPort(1);
  std::string text(300'000, 'd');
  std::string got;
  // The reader has to run before the text is sent: 300,000 bytes can be more than the socket
  // holds, and sending would then wait for room.
  std::thread caller([&] { got = ReadBytes(sockets.theirs, text.size()); });
  port.SendString(text);
  port.WaitOutputDrained();
  caller.join();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(FreshStatus() & fossil::kOutputEmpty);
}

TEST_F(SocketLine, CallerFloodingWithoutReadingCannotDeadlockTheDoor) {
  Open();
  std::string flood(8 << 20, 'f');
  const std::string text(2 << 20, 's');
  std::string got;
  std::thread caller([&] {
    // The caller is stuck here until the driver has taken in the flood, and the driver cannot
    // finish its 2 MiB until the caller reads. It must therefore go on receiving while it waits to
    // send.
    WriteAll(sockets.theirs, flood);  // only then does it read
    got = ReadBytes(sockets.theirs, text.size());
  });
  TransmitAll(driver, text);
  driver.Flush();
  caller.join();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(FreshStatus() & fossil::kCarrier);
}

TEST_F(SocketLine, FloodOfRequestsIsAbsorbed) {
  Open();
  std::string flood;
  // 600,000 bytes that contain no key at all. The caller reads no refusals until all requests are
  // written, so the driver must keep taking them while its answers pile up.
  for (int i = 0; i < 200'000; ++i) flood += Bytes({kIac, kDo, 99});
  flood += "OK";
  std::thread caller([&] {
    WriteAll(sockets.theirs, flood);
    ReadUntilQuiet(sockets.theirs, 200);  // the refusals
  });
  EXPECT_EQ(ReceiveAll(2), "OK");
  caller.join();
  EXPECT_TRUE(FreshStatus() & fossil::kCarrier);
}

}  // namespace
}  // namespace moki::serial_tests
