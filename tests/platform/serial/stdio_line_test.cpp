// The driver with the caller on standard input and output, as a BBS starts
// a native door: on a pty, on pipes and on a socket. Descriptors 0 and 1 of
// the test are swapped for the duration, so results are gathered first and
// checked once the test's own output is back.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdio>

#include "platform/serial/line_fixture.h"
#include "platform/serial/telnet_options.h"

namespace moki::serial_tests {
namespace {

// Puts `in` and `out` on descriptors 0 and 1 until destroyed.
class StdioSwap {
 public:
  // Flushing comes first, because test output still buffered in stdout would otherwise be written
  // to the caller's line after the swap. The duplicates keep the real descriptors alive while 0
  // and 1 point elsewhere.
  StdioSwap(int in, int out) {
    fflush(stdout);
    savedIn_ = dup(STDIN_FILENO);
    savedOut_ = dup(STDOUT_FILENO);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
  }
  // Putting the saved descriptors back also closes the copies of `in` and `out` on 0 and 1. It has
  // to happen before any assertion that may print.
  ~StdioSwap() {
    dup2(savedIn_, STDIN_FILENO);
    dup2(savedOut_, STDOUT_FILENO);
    close(savedIn_);
    close(savedOut_);
  }

 private:
  int savedIn_;
  int savedOut_;
};

class StdioLine : public ::testing::Test {
 protected:
  void Use(const char* text) { env.values["MOKI_COM1"] = text; }
  // Returns a result where the other fixtures assert, since a failure message printed during the
  // swap would go to the caller.
  bool Open() { return driver.Init(0) == fossil::kInitAnswer; }
  bool Carrier() {
    time.Tick();
    return driver.Status() & fossil::kCarrier;
  }

  MapEnvironment env;
  SettableSignals signals;
  StepTime time;
  LineDriver driver{env, signals, time.Source()};
};

TEST_F(StdioLine, OnAPtyRawDuringTheSessionAndHandedBackAsFound) {
  PtyPair pty;
  termios before{}, during{}, after{};
  tcgetattr(pty.slave, &before);
  Use("stdio");
  bool opened, stillOpen;
  int flagsAfter;
  {
    StdioSwap swap(pty.slave, pty.slave);
    opened = Open();
    tcgetattr(STDIN_FILENO, &during);
    TransmitAll(driver, "on the caller's screen");
    driver.Flush();
    driver.Deinit();
    tcgetattr(STDIN_FILENO, &after);
    stillOpen = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    // Status flags belong to the open file and are shared by all duplicates of a descriptor, so a
    // leftover O_NONBLOCK would also affect the program that started the door.
    flagsAfter = fcntl(STDIN_FILENO, F_GETFL);
  }
  ASSERT_TRUE(opened);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_TRUE(stillOpen) << "descriptors the door did not open stay open";
  EXPECT_EQ(flagsAfter & O_NONBLOCK, 0);
  EXPECT_EQ(ReadBytes(pty.master, 22), "on the caller's screen");
}

TEST_F(StdioLine, PtyClosedByTheBbsIsAHangUp) {
  PtyPair pty;
  Use("stdio");
  bool opened, before, after;
  {
    StdioSwap swap(pty.slave, pty.slave);
    opened = Open();
    before = Carrier();
    // The slave stays open on 0 and 1; only the far side goes away, which the driver must notice
    // by looking at the line.
    pty.CloseMaster();
    after = Carrier();
    driver.Deinit();
  }
  ASSERT_TRUE(opened);
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
}

TEST_F(StdioLine, SighupIsTheCallerHangingUp) {
  PtyPair pty;
  Use("stdio");
  bool opened, before, after;
  {
    StdioSwap swap(pty.slave, pty.slave);
    opened = Open();
    before = Carrier();
    // No signal is raised: the flag alone reports it, and the pty stays connected, so nothing else
    // can account for the lost carrier.
    signals.hangup = true;
    after = Carrier();
    driver.Deinit();
  }
  ASSERT_TRUE(opened);
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
}

TEST_F(StdioLine, SighupDoesNotDropAnotherLine) {
  PtyPair pty;
  env.values["MOKI_COM1"] = pty.path;
  ASSERT_TRUE(Open());
  // The port was opened by path here, so the same flag must leave its carrier up.
  signals.hangup = true;
  EXPECT_TRUE(Carrier());
}

TEST_F(StdioLine, OnPipesEndOfInputIsAHangUp) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  Use("stdio");
  bool opened, before, after;
  {
    StdioSwap swap(in[0], out[1]);
    // Descriptors 0 and 1 are duplicates, so the originals can go. With out[1] closed, the end of
    // the swap also removes the last writer of the output pipe.
    close(in[0]);
    close(out[1]);
    opened = Open();
    TransmitAll(driver, "piped");
    driver.Flush();
    before = Carrier();
    // This was the only write end, so standard input is now at its end. The output pipe still has
    // its reader, which shows that end of input alone counts as a hang-up.
    close(in[1]);
    after = Carrier();
    driver.Deinit();
  }
  ASSERT_TRUE(opened);
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_EQ(ReadBytes(out[0], 5), "piped");
  close(out[0]);
}

TEST_F(StdioLine, TelnetFramingOnlyWhenAskedFor) {
  const std::string iac(1, static_cast<char>(telnet::kIac));
  for (const char* text : {"stdio", "stdio:telnet"}) {
    SocketPair sockets;
    Use(text);
    bool opened;
    {
      StdioSwap swap(sockets.ours, sockets.ours);
      opened = Open();
      TransmitAll(driver, iac);
      driver.Flush();
      driver.Deinit();
    }
    ASSERT_TRUE(opened) << text;
    // The string_view compares the text; comparing the two pointers would compare addresses.
    std::string expected = std::string_view(text) == "stdio" ? iac : iac + iac;
    // Reading until quiet catches surplus bytes as well: on stdio:telnet exactly the doubled 255
    // may arrive, with no option requests around it.
    EXPECT_EQ(ReadUntilQuiet(sockets.theirs), expected) << text;
  }
}

}  // namespace
}  // namespace moki::serial_tests
