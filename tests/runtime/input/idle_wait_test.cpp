// The idle wait ends as soon as what it waits for is already there, also
// when no descriptor shows it: keys the console has decoded but not handed
// over, a lone Esc it holds back, a line that has hung up, keys already
// queued, output that left between two looks. Time is the fake clock's, so
// a wait that sleeps on shows as minutes gone by.
#include <gtest/gtest.h>

#include "fakes/node_fixture.h"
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

class IdleWait : public NodeFixture, public ::testing::WithParamInterface<WaitCase> {
 public:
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
  void TypeExtended(uint8_t scan) { console.Type(std::string{'\0', static_cast<char>(scan)}); }
  bool Ends(void (*body)(IdleWait&)) {
    try {
      body(*this);
    } catch (const ProgramEnd&) {
      return true;
    }
    return false;
  }

  using NodeFixture::clock;
  using NodeFixture::console;
  using NodeFixture::line;
  using NodeFixture::node;
  using NodeFixture::rt;
};

TEST_P(IdleWait, EndsAtOnce) {
  Start();
  const int64_t before = clock.msSinceMidnight;
  GetParam().act(*this);
  EXPECT_LT(clock.msSinceMidnight - before, kPromptlyMs);
}

const WaitCase kCases[] = {
    {"SecondKeyOfOneRead",
     [](IdleWait& t) {
       // F3 and F4 only show pages; what follows them sat in the decoder.
       t.TypeExtended(61);
       t.TypeExtended(62);
       t.console.Type("x");
       EXPECT_EQ(t.rt->input.GetKey(), 'x');
       EXPECT_EQ(t.rt->exitInfo.record.StatusPage(), 4);
     }},
    {"UpUpUpHotKeys",
     [](IdleWait& t) {
       for (int i = 0; i < 3; ++i) t.TypeExtended(scan::kUp);
       t.rt->input.DoorDelay(55);
       EXPECT_EQ(t.rt->exitInfo.record.TimeLeft(), 63);
     }},
    {"LoneEscInGetKey",
     [](IdleWait& t) {
       t.console.HoldEsc(50);
       EXPECT_EQ(t.rt->input.GetKey(), '\x1b');
     }},
    {"LoneEscAtTheSecurityPrompt",
     [](IdleWait& t) {
       const uint16_t level = t.rt->exitInfo.record.Security();
       t.TypeExtended(scan::kAltS);
       t.console.HoldEsc(50);
       EXPECT_FALSE(t.rt->input.PollInput());
       EXPECT_EQ(t.rt->exitInfo.record.Security(), level);
     }},
    {"LoneEscAtThePagingPrompt",
     [](IdleWait& t) {
       t.TypeExtended(scan::kAltO);
       t.console.HoldEsc(50);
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

INSTANTIATE_TEST_SUITE_P(Waits, IdleWait, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace moki::testing
