// The driver on a pty named by path, the way a sysop points MOKI_COMn at a
// pty: raw mode and its undoing, buffered sending, receiving, carrier and
// hang-up, DTR, purge and drain. The test holds the master side.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <thread>

#include "platform/serial/line_fixture.h"
#include "platform/serial/tty_line.h"
#include "runtime/serial/fossil.h"

namespace moki::serial_tests {
namespace {

class PtyLine : public ::testing::Test {
 protected:
  PtyLine() { env.values["MOKI_COM1"] = pty.path; }
  void Open() {
    ASSERT_EQ(driver.Init(0), fossil::kInitAnswer) << LineErrorName(driver.LastError());
  }
  uint16_t FreshStatus() {
    time.Tick();
    return driver.Status();
  }

  PtyPair pty;
  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  LineDriver driver{env, signals, time.Source()};
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST_F(PtyLine, RawForTheSessionKeepingSpeedAndFormatThenPutBack) {
  termios before{};
  tcgetattr(pty.slave, &before);
  cfsetspeed(&before, B38400);
  before.c_cflag |= CRTSCTS;
  tcsetattr(pty.slave, TCSANOW, &before);
  tcgetattr(pty.slave, &before);
  Open();
  termios during{};
  tcgetattr(pty.slave, &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_oflag & OPOST, 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | ISTRIP | BRKINT), 0u);
  EXPECT_EQ(during.c_cflag, before.c_cflag);
  EXPECT_EQ(cfgetospeed(&during), B38400);
  driver.Deinit();
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(SameSettings(after, before));
}

TEST_F(PtyLine, RawModeLeavesSoftwareFlowControlAsFound) {
  termios found{};
  found.c_iflag = IXON | IXOFF | ICRNL | INPCK;
  found.c_lflag = ICANON | ECHO;
  termios raw = RawModeOf(found);
  EXPECT_EQ(raw.c_iflag, static_cast<tcflag_t>(IXON | IXOFF | INPCK));
  EXPECT_EQ(raw.c_lflag, 0u);
}

TEST_F(PtyLine, CharactersWaitInTheBufferUntilFlushThenGoTogether) {
  Open();
  driver.Status();  // the first look after opening asks the line
  uint64_t before = driver.SystemCalls();
  for (int i = 0; i < 1000; ++i) {
    driver.Status();
    driver.Transmit(static_cast<uint8_t>('a' + i % 26));
  }
  EXPECT_EQ(driver.SystemCalls(), before) << "no system call per character";
  driver.Flush();
  EXPECT_EQ(driver.SystemCalls(), before + 1);
  std::string got = ReadBytes(pty.master, 1000);
  ASSERT_EQ(got.size(), 1000u);
  EXPECT_EQ(got.substr(0, 3), "abc");
}

TEST_F(PtyLine, BytesGoOutUnchangedInRawMode) {
  Open();
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  TransmitAll(driver, all);
  driver.Flush();
  EXPECT_EQ(ReadBytes(pty.master, 256), all);
}

TEST_F(PtyLine, StatusShowsCarrierDataAndEmptyOutput) {
  Open();
  uint16_t status = FreshStatus();
  EXPECT_TRUE(status & fossil::kCarrier);
  EXPECT_TRUE(status & fossil::kOutputEmpty);
  EXPECT_FALSE(status & fossil::kDataReady);
  driver.Transmit('x');
  EXPECT_FALSE(FreshStatus() & fossil::kOutputEmpty);
  driver.Flush();
  EXPECT_TRUE(FreshStatus() & fossil::kOutputEmpty);
  WriteAll(pty.master, "k\r");
  for (int i = 0; i < 100 && !(FreshStatus() & fossil::kDataReady); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(driver.Receive(), 'k');
  EXPECT_EQ(driver.Receive(), '\r') << "no CR translation on a terminal";
  EXPECT_EQ(driver.WaitHandle(), driver.WaitHandle());
  EXPECT_GE(driver.WaitHandle(), 0);
}

TEST_F(PtyLine, HangUpIsSeenAtTheNextLookAndNothingBlocks) {
  Open();
  EXPECT_TRUE(FreshStatus() & fossil::kCarrier);
  pty.CloseMaster();
  EXPECT_FALSE(FreshStatus() & fossil::kCarrier);
  TransmitAll(driver, std::string(3 * LineDriver::kTransmitCapacity, 'z'));
  EXPECT_EQ(driver.Receive(), 0);
  EXPECT_EQ(driver.WaitHandle(), -1);
  EXPECT_FALSE(driver.Status() & fossil::kCarrier) << "a hang-up stays";
}

TEST_F(PtyLine, HangUpInTheMiddleOfAFullBufferEndsTheWait) {
  Open();
  std::thread caller([this] {
    ReadBytes(pty.master, 1);  // sending has begun
    pty.CloseMaster();
  });
  // Far more than the pty and the buffer hold: sending blocks until the hang-up.
  TransmitAll(driver, std::string(4 << 20, 'q'));
  caller.join();
  EXPECT_FALSE(FreshStatus() & fossil::kCarrier);
}

TEST_F(PtyLine, LoweringDtrClosesALineWithoutModemLines) {
  termios before{};
  tcgetattr(pty.slave, &before);
  Open();
  driver.SetDtr(false);
  EXPECT_FALSE(FreshStatus() & fossil::kCarrier);
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_TRUE(SameSettings(after, before));
  LineDriver next(env, signals);
  EXPECT_EQ(next.Init(0), fossil::kInitAnswer) << "the port is free again";
}

TEST_F(PtyLine, PurgeDropsWhatWasNotYetSent) {
  Open();
  TransmitAll(driver, "old");
  driver.PurgeOutput();
  EXPECT_TRUE(FreshStatus() & fossil::kOutputEmpty);
  TransmitAll(driver, "new");
  driver.Flush();
  EXPECT_EQ(ReadBytes(pty.master, 3), "new");
}

TEST_F(PtyLine, BreakOnAPtyIsHarmless) {
  Open();
  driver.Break(true);
  driver.Break(false);
  TransmitAll(driver, "ok");
  driver.Flush();
  EXPECT_EQ(ReadBytes(pty.master, 2), "ok");
}

class PtyDrain : public PtyLine {
 protected:
  PtyDrain() { time.autoTick = true; }
  SleepingClock clock;
  SessionFlags flags;
  DoorHooks hooks;
  NoSignals noSignals;
  FossilPort port{driver, clock, flags, hooks, noSignals};
};

TEST_F(PtyDrain, WaitOutputDrainedReturnsWhenTheCallerHasItAll) {
  Open();
  port.SetComPort(0);
  std::string text(50'000, 'd');
  std::string got;
  std::thread caller([&] { got = ReadBytes(pty.master, text.size()); });
  port.SendString(text);
  port.WaitOutputDrained();
  caller.join();
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(FreshStatus() & fossil::kOutputEmpty);
}

TEST_F(PtyDrain, WaitOutputDrainedEndsWhenTheCallerHangsUp) {
  Open();
  port.SetComPort(0);
  // Fill the pty from our side so that nothing more goes out.
  fcntl(pty.slave, F_SETFL, O_NONBLOCK);
  while (write(pty.slave, "f", 1) == 1) {
  }
  port.SendString("stuck");
  // The caller hangs up once the wait has begun.
  clock.onSleep = [this] { pty.CloseMaster(); };
  port.WaitOutputDrained();
  EXPECT_FALSE(port.CarrierPresent());
  EXPECT_LT(clock.sleeps, 3000) << "ended by the hang-up, not by the time limit";
}

// Let go around a program, the pty goes with a caller who hangs up
// meanwhile: opening it again says the line is gone, which a device that
// was never there does not.
TEST_F(PtyLine, ReopenAfterTheCallerHungUpFindsTheLineGone) {
  Open();
  driver.Deinit();
  pty.CloseMaster();
  close(pty.slave);
  pty.slave = -1;
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_EQ(driver.LastError(), LineError::kNoSuchDevice);
  EXPECT_TRUE(driver.LineGone());
  EXPECT_EQ(driver.Status() & fossil::kCarrier, 0);

  env.values["MOKI_COM1"] = "/dev/no-such-pty";
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_FALSE(driver.LineGone()) << "not the line it had";
}

// Let go around a program, the pty stays the caller's: one that hangs up
// meanwhile does not hand its number to the next pty opened, which the
// reopen would take for this line.
TEST_F(PtyLine, AHungUpPtysNumberIsNotTakenOverWhileTheLineIsLetGo) {
  Open();
  const std::string name = pty.path;
  driver.Deinit();
  pty.CloseMaster();
  close(pty.slave);
  pty.slave = -1;
  PtyPair next;
  EXPECT_NE(next.path, name);
  EXPECT_EQ(driver.Init(0), 0);
  EXPECT_TRUE(driver.LineGone());
}

TEST_F(PtyLine, TwoDoorsCannotShareAPort) {
  Open();
  LineDriver second(env, signals);
  EXPECT_EQ(second.Init(0), 0);
  EXPECT_EQ(second.LastError(), LineError::kPortInUse);
  EXPECT_EQ(second.Status(), 0);
}

}  // namespace
}  // namespace moki::serial_tests
