// The idle wait ends as soon as what it waits for is already there, also
// when no descriptor shows it: keys the console has decoded but not handed
// over, a lone Esc it holds back, a line that has hung up, keys already
// queued, output that left between two looks. Time is the fake clock's, so
// a wait that sleeps on shows as minutes gone by. Each case runs twice: on
// the bare console, and behind the monitor's console as the door runs by
// default, which must pass on all that the bare one tells.
#include <gtest/gtest.h>

#include <tuple>

#include "fakes/node_fixture.h"
#include "platform/monitor/fanout_console.h"
#include "runtime/input/hot_keys.h"

namespace moki::testing {
namespace {

// Longer than any of these waits needs, far shorter than the next minute
// that an idle wait sleeps to.
constexpr int64_t kPromptlyMs = 100;

struct WaitCase {
  const char* name;
  void (*act)(class IdleWait& t);
};
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

enum class Console { kBare, kBehindTheMonitor };
void PrintTo(Console c, std::ostream* os) {
  *os << (c == Console::kBare ? "bare" : "behind the monitor");
}

class IdleWait : public NodeFixture,
                 public ::testing::WithParamInterface<std::tuple<WaitCase, Console>> {
 public:
  IdleWait() : console(NodeFixture::console) {
    if (std::get<1>(GetParam()) != Console::kBehindTheMonitor) return;
    env.values["MOKI_MONITOR_DIR"] = monitorDir.path() + "/monitor";
    auto real = std::make_unique<FakeConsole>();
    real->now = [this] { return clock.msSinceMidnight; };
    console = std::ref(*real);
    fanOut = std::make_unique<FanOutConsole>(std::move(real), env, clock, readiness, notices);
    wrapped = std::make_unique<Platform>(
        Platform{clock, *fanOut, env, files, line, notices, signals, processes});
    rt = std::make_unique<Runtime>(*wrapped);
  }
  ~IdleWait() override { rt.reset(); }

  void Start() {
    rt->sysopKeys.InstallDefaultHotKeys();
    rt->flags.runtimeStarted = true;
    rt->flags.localMode = false;
    rt->port.SetComPort(0);
    line.Init(0);
    rt->exitInfo.record.SetTimeLeft(60);
    rt->exitInfo.record.SetStatusPage(1);
    rt->out.BindChannel();
    rt->input.PollInput();  // the first look at the clock, and this tick's flush
  }
  void TypeExtended(uint8_t scan) {
    console.get().Type(std::string{'\0', static_cast<char>(scan)});
  }
  bool Ends(void (*body)(IdleWait&)) {
    try {
      body(*this);
    } catch (const ProgramEnd&) {
      return true;
    }
    return false;
  }

  using NodeFixture::clock;
  using NodeFixture::line;
  using NodeFixture::node;
  using NodeFixture::rt;

  // The keyboard the sysop types on, bare or behind the monitor.
  std::reference_wrapper<FakeConsole> console;

 private:
  platform_tests::ScratchDir monitorDir;
  AlwaysReady readiness;
  std::unique_ptr<FanOutConsole> fanOut;
  std::unique_ptr<Platform> wrapped;
};

TEST_P(IdleWait, EndsAtOnce) {
  Start();
  const int64_t before = clock.msSinceMidnight;
  std::get<0>(GetParam()).act(*this);
  EXPECT_LT(clock.msSinceMidnight - before, kPromptlyMs);
}

const WaitCase kCases[] = {
    {"SecondKeyOfOneRead",
     [](IdleWait& t) {
       // F3 and F4 only show pages; what follows them sat in the decoder.
       t.TypeExtended(61);
       t.TypeExtended(62);
       t.console.get().Type("x");
       EXPECT_EQ(t.rt->input.GetKey(), 'x');
       EXPECT_EQ(t.rt->exitInfo.record.StatusPage(), 4);
     }},
    {"TwoFunctionKeysInOneRead",
     [](IdleWait& t) {
       // Each pair came in one read; the second key's page must show.
       const uint8_t pairs[][2] = {{61, 60}, {59, 61}, {60, 59}};
       for (const auto& keys : pairs) {
         t.TypeExtended(keys[0]);
         t.TypeExtended(keys[1]);
         t.rt->input.PollInput();
         t.rt->input.ReleaseTimeSlice();
         t.rt->input.PollInput();
         EXPECT_EQ(t.rt->exitInfo.record.StatusPage(), keys[1] - 58);
       }
     }},
    {"UpUpUpHotKeys",
     [](IdleWait& t) {
       for (int i = 0; i < 3; ++i) t.TypeExtended(scan::kUp);
       t.rt->input.DoorDelay(55);
       EXPECT_EQ(t.rt->exitInfo.record.TimeLeft(), 63);
     }},
    {"LoneEscInGetKey",
     [](IdleWait& t) {
       t.console.get().HoldEsc(50);
       EXPECT_EQ(t.rt->input.GetKey(), '\x1b');
     }},
    {"LoneEscAtTheSecurityPrompt",
     [](IdleWait& t) {
       const uint16_t level = t.rt->exitInfo.record.Security();
       t.TypeExtended(scan::kAltS);
       t.console.get().HoldEsc(50);
       EXPECT_FALSE(t.rt->input.PollInput());
       EXPECT_EQ(t.rt->exitInfo.record.Security(), level);
     }},
    {"LoneEscAtThePagingPrompt",
     [](IdleWait& t) {
       t.TypeExtended(scan::kAltO);
       t.console.get().HoldEsc(50);
       EXPECT_FALSE(t.rt->input.PollInput());
     }},
    {"EscHeldByALateCursorReportWatch",
     [](IdleWait& t) {
       // The line holds the caller's Esc for 50 ms more, as a possible
       // start of a late answer to the character-set question.
       t.line.heldDueInMs = 50;
       t.clock.onWait = [&t] {
         t.line.heldDueInMs = -1;
         t.line.received.push_back(0x1b);
       };
       EXPECT_EQ(t.rt->input.GetKey(), '\x1b');
     }},
    {"LineHungUpByAltH",
     [](IdleWait& t) {
       t.line.dtrHangsUp = true;
       t.TypeExtended(scan::kAltH);
       EXPECT_TRUE(t.Ends([](IdleWait& u) { u.rt->input.GetKey(); }));
     }},
    {"StopKeyQueuedBehindAnotherKey",
     [](IdleWait& t) {
       t.rt->input.stopKeys = "sS";
       t.rt->input.localKeys = "xS";
       EXPECT_EQ(t.rt->filters.WaitStopKey(), 'S');
     }},
    {"OutputLeftBetweenTwoLooks",
     [](IdleWait& t) {
       // What the display wrote is still queued at its end; the next push
       // sends it all. With and without stop keys to watch meanwhile.
       t.node.WriteFile("END.ASC", "The end.\r\n");
       t.line.sendsFillTheBuffer = true;
       t.line.flushDrains = true;
       for (const char* stopKeys : {"", "sS"}) {
         t.line.transmitted.clear();
         EXPECT_EQ(t.rt->display.ShowDisplayFile("END.ASC", stopKeys, false), 0);
         EXPECT_EQ(t.line.transmitted, "The end.\r\n");
       }
     }},
};

INSTANTIATE_TEST_SUITE_P(Waits, IdleWait,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Console::kBare,
                                                              Console::kBehindTheMonitor)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Console::kBare ? ""
                                                                             : "BehindTheMonitor");
                         });

}  // namespace
}  // namespace moki::testing

namespace moki::testing {
namespace {

// What a wait does about output still on its way.
class OutputWaits : public NodeFixture {
 protected:
  void Start() {
    rt->flags.runtimeStarted = true;
    rt->flags.localMode = false;
    rt->port.SetComPort(0);
    line.Init(0);
    rt->exitInfo.record.SetTimeLeft(60);
    rt->out.BindChannel();
  }
  // Waits of the clock over ten idle seconds.
  int WaitsOfADelay() {
    const int before = clock.waits;
    rt->input.DoorDelay(10'000);
    return clock.waits - before;
  }
};

// Output the system holds (a caller who has stopped reading) goes out by
// itself: nobody wakes for it.
TEST_F(OutputWaits, AnIdleWaitSleepsThroughOutputTheSystemHolds) {
  Start();
  line.outputEmpty = false;
  EXPECT_LT(WaitsOfADelay(), 10);
}

// Output the driver holds goes out when the line takes more.
TEST_F(OutputWaits, AnIdleWaitWakesForRoomForTheDriversOutput) {
  Start();
  line.outputEmpty = false;
  line.roomHandle = 7;
  EXPECT_LT(WaitsOfADelay(), 10);
  EXPECT_EQ(clock.roomWatched, 7);
}

// A display whose output took long to leave leaves the looks far apart;
// the next display's end looks soon again from its start.
TEST_F(OutputWaits, EachDisplayEndLooksSoonFromItsStart) {
  Start();
  node.WriteFile("END.ASC", "The end.\r\n");
  line.sendsFillTheBuffer = true;
  int looksLeft = 10;  // the output leaves at the tenth look
  clock.onWait = [&] {
    if (--looksLeft == 0) line.outputEmpty = true;
  };
  EXPECT_EQ(rt->display.ShowDisplayFile("END.ASC", "", false), 0);
  looksLeft = 2;
  const int64_t before = clock.msSinceMidnight;
  EXPECT_EQ(rt->display.ShowDisplayFile("END.ASC", "", false), 0);
  EXPECT_LT(clock.msSinceMidnight - before, 20);
}

}  // namespace
}  // namespace moki::testing
