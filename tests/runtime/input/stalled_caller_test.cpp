// A caller whose window stays closed (the network gone without a word): the
// door's output waits for room on the real line driver, over a socket whose
// other end never reads, while the time limit, the sysop's keys and the end
// signals still end the call. Time is the fake clock's. Should the door stay
// stuck where nothing is served, a watchdog closes the caller's end after a
// few real seconds, and the case fails.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fakes/node_fixture.h"
#include "platform/serial/line_driver.h"
#include "runtime/input/hot_keys.h"

namespace moki::testing {
namespace {

struct StallCase {
  const char* name;
  void (*arrange)(class StalledCaller& t);
  void (*check)(class StalledCaller& t);
  // Bursts: more than the driver's buffer holds sent between two polls,
  // as terminal commands or a repeat are; else the channel's chunks.
  bool bursts = false;
};
void PrintTo(const StallCase& c, std::ostream* os) {
  *os << c.name;
}

class StalledCaller : public NodeFixture, public ::testing::WithParamInterface<StallCase> {
 public:
  StalledCaller() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends_), 0);
    const int small = 4096;
    setsockopt(ends_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    env.values["MOKI_COM1"] = "fd:" + std::to_string(ends_[0]) + ":raw";
    driver_ =
        std::make_unique<LineDriver>(env, signals, [this] { return clock.msSinceMidnight * 1000; });
    wrapped_ = std::make_unique<Platform>(
        Platform{clock, console, env, files, *driver_, notices, signals, processes});
    rt = std::make_unique<Runtime>(*wrapped_);
  }
  ~StalledCaller() override {
    rt.reset();
    driver_.reset();
    close(ends_[0]);
    if (ends_[1] >= 0) close(ends_[1]);
  }

  // Writes until the call ends; true when it ended without the watchdog.
  bool EndsByItself(bool bursts) {
    rt->sysopKeys.InstallDefaultHotKeys();
    rt->flags.runtimeStarted = true;
    rt->flags.localMode = false;
    rt->port.SetComPort(0);
    EXPECT_EQ(driver_->Init(0), fossil::kInitAnswer);
    rt->exitInfo.record.SetStatusPage(1);
    rt->out.BindChannel();
    std::mutex m;
    std::condition_variable done;
    bool ended = false, rescued = false;
    std::thread watchdog([&] {
      std::unique_lock lock(m);
      if (done.wait_for(lock, std::chrono::seconds(5), [&] { return ended; })) return;
      rescued = true;
      shutdown(ends_[1], SHUT_RDWR);
    });
    try {
      for (;;) {
        if (bursts) {
          rt->port.SendString(std::string(8 * LineDriver::kTransmitCapacity, 'x'));
          rt->input.PollInput();
        } else {
          rt->out.Write(std::string(1000, 'x'));
        }
      }
    } catch (const ProgramEnd&) {
    }
    {
      std::lock_guard lock(m);
      ended = true;
    }
    done.notify_one();
    watchdog.join();
    return !rescued;
  }

  using NodeFixture::clock;
  using NodeFixture::console;
  using NodeFixture::rt;
  using NodeFixture::signals;

 private:
  int ends_[2] = {-1, -1};
  std::unique_ptr<LineDriver> driver_;
  std::unique_ptr<Platform> wrapped_;
};

TEST_P(StalledCaller, EndsTheCall) {
  GetParam().arrange(*this);
  EXPECT_TRUE(EndsByItself(GetParam().bursts));
  GetParam().check(*this);
}

const StallCase kCases[] = {
    {"TimeLimit", [](StalledCaller& t) { t.rt->exitInfo.record.SetTimeLeft(1); },
     [](StalledCaller& t) { EXPECT_EQ(t.rt->exitInfo.record.TimeLeft(), 0); }},
    {"SysopHangsUp",
     [](StalledCaller& t) {
       t.rt->exitInfo.record.SetTimeLeft(60);
       t.clock.onWait = [&t] {
         if (t.clock.waits == 1) t.console.Type(std::string{'\0', static_cast<char>(scan::kAltH)});
       };
     },
     [](StalledCaller& t) { EXPECT_TRUE(t.console.keys.empty()); }},
    {"EndSignal",
     [](StalledCaller& t) {
       t.rt->exitInfo.record.SetTimeLeft(60);
       t.clock.onWait = [&t] { t.signals.end = true; };
     },
     [](StalledCaller& t) { EXPECT_EQ(t.rt->exitInfo.record.TimeLeft(), 60); }},
    {"TimeLimitWithBursts", [](StalledCaller& t) { t.rt->exitInfo.record.SetTimeLeft(1); },
     [](StalledCaller& t) { EXPECT_EQ(t.rt->exitInfo.record.TimeLeft(), 0); }, true},
};

INSTANTIATE_TEST_SUITE_P(WhileOutputWaits, StalledCaller, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace moki::testing
