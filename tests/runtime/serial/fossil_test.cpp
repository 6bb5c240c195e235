// The port's rules over a recording driver: no port, muting, local mode and
// carrier gate each character in a fixed order; initialisation failure;
// draining, purging with a break, DTR.
#include "runtime/serial/fossil.h"
#include "support/exit_codes.h"

#include <gtest/gtest.h>

#include "fakes/fake_fossil_driver.h"
#include "fakes/fake_signals.h"
#include "runtime/serial/logging_clock.h"

namespace moki {
namespace {

using testing::FakeFossilDriver;
using testing::LoggingClock;
using Log = std::vector<std::string>;

// Runs a FossilPort over a fake driver and a clock that share one log, so driver calls, the
// character hook and sleeps are compared as a single ordered sequence.
class FossilPortTest : public ::testing::Test {
 protected:
  FossilPortTest() {
    hooks.charSentHook = [this](char ch) { driver.Log(std::string("Hook ") + ch); };
  }
  // Clears the log once the port is open, so a test compares only the calls it causes itself and
  // not the driver's Init.
  void OpenPort(uint16_t number = 0) {
    port.SetComPort(number);
    port.FossilInit([this](std::string_view text) { notices += text; });
    driver.ownLog.clear();
  }

  // Members are built in the order they are declared. The clock keeps a reference to the driver's
  // log and the port is given the five objects above it, so the driver comes first and the port
  // after them.
  FakeFossilDriver driver;
  LoggingClock clock{driver.ownLog};
  SessionFlags flags;
  DoorHooks hooks;
  testing::FakeEndSignals signals;
  FossilPort port{driver, clock, flags, hooks, signals};
  std::string notices;
};

TEST_F(FossilPortTest, WithoutPortOnlyTheHookRuns) {
  driver.initAnswer = 0;
  // The waiting character, the wait handle and sendBreak are there to be ignored: the 0, the -1
  // and the log without driver calls then show that the port answers by itself when no port was
  // set.
  driver.received = {'k'};
  driver.waitHandle = 7;
  port.sendBreak = true;
  port.FossilInit([this](std::string_view text) { notices += text; });
  port.SendString("ab");
  EXPECT_EQ(port.FossilStatus(), 0);
  EXPECT_EQ(port.ReceiveChar(), 0);
  EXPECT_FALSE(port.CharWaiting());
  EXPECT_FALSE(port.CarrierPresent());
  port.WaitOutputDrained();
  port.PurgeOutput();
  port.SetDtr(false);
  port.Flush();
  port.FossilDeinit();
  EXPECT_EQ(port.WaitHandle(), -1);
  EXPECT_EQ(driver.ownLog, (Log{"Hook a", "Hook b"}));
  EXPECT_EQ(notices, "");
}

// One row of switches and the log they must leave. Muting comes first and leaves nothing; then the
// hook runs, then the driver's status is asked, and the character is transmitted only with a
// carrier and local mode off.
struct SendCase {
  const char* name;
  bool muted;
  bool local;
  bool carrier;
  Log expected;
};

class SendCharOrder : public FossilPortTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendCharOrder, GatesInOrder) {
  const SendCase& c = GetParam();
  OpenPort();
  port.remoteMuted = c.muted;
  flags.localMode = c.local;
  driver.carrier = c.carrier;
  port.SendChar('x');
  EXPECT_EQ(driver.ownLog, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FossilPort, SendCharOrder,
    ::testing::Values(SendCase{"Sent", false, false, true, {"Hook x", "Status", "Transmit"}},
                      SendCase{"MutedSkipsEvenTheHook", true, false, true, {}},
                      SendCase{"MutedWithoutCarrier", true, false, false, {}},
                      SendCase{
                          "LocalAsksStatusButKeepsIt", false, true, true, {"Hook x", "Status"}},
                      SendCase{"NoCarrierDrops", false, false, false, {"Hook x", "Status"}},
                      SendCase{"LocalWithoutCarrier", false, true, false, {"Hook x", "Status"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FossilPortTest, SendStringSendsEachCharacterInTurn) {
  OpenPort();
  // With a hook the string goes out character by character, so it is taken away here to reach the
  // gathered path.
  hooks.charSentHook = nullptr;
  port.HoldSends();
  port.SendString("h");
  port.SendString("i");
  EXPECT_EQ(driver.transmitted, "");  // gathered until the hold ends
  port.ReleaseSends();
  EXPECT_EQ(driver.transmitted, "hi");
  // Gathering does not merge the checks: the two held characters still give a status and a
  // transmit each, in turn.
  EXPECT_EQ(driver.ownLog, (Log{"Status", "Transmit", "Status", "Transmit"}));
}

TEST_F(FossilPortTest, SendStringWithAHookGoesCharacterByCharacter) {
  OpenPort();
  port.SendString("hi");
  EXPECT_EQ(driver.ownLog, (Log{"Hook h", "Status", "Transmit", "Hook i", "Status", "Transmit"}));
}

TEST_F(FossilPortTest, SendStringWithoutCarrierDropsEveryCharacter) {
  OpenPort();
  hooks.charSentHook = nullptr;
  driver.carrier = false;
  port.SendString("hi");
  EXPECT_EQ(driver.transmitted, "");
  // One status for each character: the first drop does not end the string early.
  EXPECT_EQ(driver.ownLog, (Log{"Status", "Status"}));
}

TEST_F(FossilPortTest, CharWaitingFollowsDataReadyUnlessMuted) {
  OpenPort();
  EXPECT_FALSE(port.CharWaiting());
  driver.received = {'q'};
  EXPECT_TRUE(port.CharWaiting());
  port.remoteMuted = true;
  // Emptied after the looks above, the log proves that a muted port answers without asking the
  // driver. The 'q' stays unread meanwhile and is received once muting ends.
  driver.ownLog.clear();
  EXPECT_FALSE(port.CharWaiting());
  EXPECT_TRUE(driver.ownLog.empty());
  port.remoteMuted = false;
  EXPECT_EQ(port.ReceiveChar(), 'q');
}

TEST_F(FossilPortTest, InitAsksTheDriverForThePort) {
  port.SetComPort(3);
  port.FossilInit([this](std::string_view text) { notices += text; });
  EXPECT_EQ(driver.ownLog, (Log{"Init 3"}));
  EXPECT_EQ(notices, "");
}

// A line that is not there is not a call handed back; a setting that is no
// line setting is the sysop's to mend; a wait for a caller ended by the
// sysop or an end signal is an end as asked.
TEST_F(FossilPortTest, InitWithoutAnswerShowsMessageAndEndsWithItsCode) {
  const struct {
    InitFailureKind kind;
    int exitCode;
  } cases[] = {
      {InitFailureKind::kLineUnavailable, exit_code::kLineUnavailable},
      {InitFailureKind::kMalformedSetting, exit_code::kBadConfiguration},
      {InitFailureKind::kWaitEnded, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    notices.clear();
    driver.ownLog.clear();
    // This nonzero answer is a failure just as the 0 in the next test is.
    driver.initAnswer = 0x1953;
    driver.failureKind = c.kind;
    // 65535 is the largest uint16_t and still counts as a chosen port: it reaches the driver
    // instead of being taken for no port.
    port.SetComPort(65535);
    try {
      port.FossilInit([this](std::string_view text) { notices += text; });
      FAIL() << "FossilInit returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exitCode, c.exitCode);
      EXPECT_FALSE(end.runtimeError);
    }
    EXPECT_EQ(notices, "Unable to initialize fossil driver!!\r\n\a\a\a");
    EXPECT_EQ(driver.ownLog, (Log{"Init 65535"}));
  }
}

TEST_F(FossilPortTest, TheDriversReasonFollowsTheMessage) {
  driver.initAnswer = 0;
  driver.initFailure = "\xfe MOKI_COM1=/dev/ttyS9: no such device";
  port.SetComPort(0);
  EXPECT_THROW(port.FossilInit([this](std::string_view text) { notices += text; }), ProgramEnd);
  EXPECT_EQ(notices,
            "Unable to initialize fossil driver!!\r\n\a\a\a"
            "\xfe MOKI_COM1=/dev/ttyS9: no such device\r\n");
}

// drainsAfterStatuses is how many looks still find output: with 3, three looks each lead to a
// sleep and the fourth ends the wait. With -1 the output stays as outputEmpty set it.
struct DrainCase {
  const char* name;
  bool carrier;
  bool empty;
  int drainsAfterStatuses;
  int expectedSleeps;
};

class WaitOutputDrained : public FossilPortTest, public ::testing::WithParamInterface<DrainCase> {};

TEST_P(WaitOutputDrained, EndsWhenEmptyOrCarrierGoneOrTimeIsUp) {
  const DrainCase& c = GetParam();
  OpenPort();
  driver.carrier = c.carrier;
  driver.outputEmpty = c.empty;
  driver.drainsAfterStatuses = c.drainsAfterStatuses;
  port.WaitOutputDrained();
  EXPECT_EQ(clock.sleeps, c.expectedSleeps);
}

// The first sleep is 1 ms, later ones 10 ms. After 3000 sleeps 1 + 2999 * 10 = 29991 ms have
// passed, still under thirty seconds; sleep 3001 brings 30001 and the wait gives up.
INSTANTIATE_TEST_SUITE_P(
    FossilPort, WaitOutputDrained,
    ::testing::Values(DrainCase{"AlreadyEmpty", true, true, -1, 0},
                      DrainCase{"CarrierGoneWithOutputLeft", false, false, -1, 0},
                      DrainCase{"DrainsAfterThreeLooks", true, false, 3, 3},
                      DrainCase{"NeverDrainsGivesUpAfterThirtySeconds", true, false, -1, 3001}),
    [](const auto& info) { return std::string(info.param.name); });

// A display's start or end drains too: once an end signal has come, no
// drain holds the door past the bound its end has, wherever it waits.
TEST_F(FossilPortTest, AnEndSignalCutsEveryDrainToTheEndsBound) {
  OpenPort();
  driver.carrier = true;
  driver.outputEmpty = false;
  for (const bool hangup : {false, true}) {
    SCOPED_TRACE(hangup ? "SIGHUP" : "SIGTERM");
    // One of the two signals is set in each pass, so each must shorten the wait without the other.
    // 150 sleeps make 1491 ms, the 151st 1501, past the bound.
    signals.end = !hangup;
    signals.hangup = hangup;
    clock.sleeps = 0;
    port.WaitOutputDrained();
    EXPECT_EQ(clock.sleeps, 151);  // 1 ms, then 10 ms looks up to 1.5 s
  }
}

TEST_F(FossilPortTest, DrainPushesOutputBeforeEachLook) {
  OpenPort();
  driver.outputEmpty = false;
  driver.drainsAfterStatuses = 2;
  port.WaitOutputDrained();
  EXPECT_EQ(driver.ownLog,
            (Log{"Flush", "Status", "Sleep 1", "Flush", "Status", "Sleep 10", "Flush", "Status"}));
}

TEST_F(FossilPortTest, PurgeWithBreakHoldsItForAQuarterSecondTwice) {
  OpenPort();
  port.sendBreak = true;
  port.PurgeOutput();
  // The purge comes before the break, and the second quarter second follows the break's release,
  // so the line has rested before the call returns.
  EXPECT_EQ(driver.ownLog, (Log{"PurgeOutput", "Break 1", "Sleep 250", "Break 0", "Sleep 250"}));
}

TEST_F(FossilPortTest, PurgeWithoutBreakReturnsAtOnce) {
  OpenPort();
  port.PurgeOutput();
  EXPECT_EQ(driver.ownLog, (Log{"PurgeOutput"}));
}

TEST_F(FossilPortTest, DtrAndDeinitReachTheDriver) {
  OpenPort();
  port.SetDtr(false);
  port.SetDtr(true);
  port.FossilDeinit();
  EXPECT_EQ(driver.ownLog, (Log{"SetDtr 0", "SetDtr 1", "Deinit"}));
}

}  // namespace
}  // namespace moki
