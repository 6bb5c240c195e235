// The clock a test moves: virtual time granted by the kit, waits that block
// on the door's descriptors and the kit's together.
#include "platform/test_clock.h"

#include "platform/poll_set.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

namespace moki {
namespace {

constexpr int64_t kTickNumerator = 1193180;
constexpr int64_t kTickDenominator = 65536 * 1000LL;
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// What a kit that has gone grants: the rest of time (the door ends with
// its caller, who went with the kit).
constexpr int64_t kForever = std::numeric_limits<int64_t>::max() / 4;

int64_t TickStartMs(int64_t tick) {
  return (tick * kTickDenominator + kTickNumerator - 1) / kTickNumerator;
}

tm LocalOf(int64_t epochMs) {
  tm local{};
  const time_t seconds = static_cast<time_t>(epochMs / 1000);
  localtime_r(&seconds, &local);
  return local;
}

std::optional<int64_t> Number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

TestClock::TestClock(int kitHandle, int64_t startMs)
    : kit_(kitHandle), nowMs_(startMs), grantedMs_(startMs) {
  // Programs the door runs mid-call do not get the kit's line.
  fcntl(kit_, F_SETFD, FD_CLOEXEC);
}

TestClock::~TestClock() {
  close(kit_);
}

std::unique_ptr<TestClock> TestClock::FromEnvironment(const Environment& env) {
  const std::optional<int64_t> handle = Number(env.Get("MOKI_TEST_CLOCK"));
  if (!handle || *handle < 0 || *handle > std::numeric_limits<int>::max()) return nullptr;
  const int fd = static_cast<int>(*handle);
  if (fcntl(fd, F_GETFD) < 0) return nullptr;
  int64_t startMs = 0;
  if (const std::optional<int64_t> start = Number(env.Get("MOKI_TEST_CLOCK_START"))) {
    startMs = *start * 1000;
  } else {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    startMs = static_cast<int64_t>(wall.tv_sec) * 1000 + wall.tv_nsec / 1000000;
  }
  return std::make_unique<TestClock>(fd, startMs);
}

LocalTime TestClock::Now() {
  const tm local = LocalOf(nowMs_);
  LocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.weekday = local.tm_wday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.hundredths = static_cast<int>(nowMs_ % 1000 / 10);
  return t;
}

int64_t TestClock::MillisecondsSinceMidnight() const {
  const tm local = LocalOf(nowMs_);
  return ((local.tm_hour * 3600LL + local.tm_min * 60 + local.tm_sec) * 1000 + nowMs_ % 1000) %
         kDayMs;
}

uint32_t TestClock::BiosTicks() {
  const int64_t ticks = MillisecondsSinceMidnight() * kTickNumerator / kTickDenominator;
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

int TestClock::MillisecondsToNextTick() {
  const int64_t ms = MillisecondsSinceMidnight();
  const int64_t tick = ms * kTickNumerator / kTickDenominator;
  int64_t wait = TickStartMs(tick + 1) - ms;
  if (wait < 0) wait = 0;
  if (wait > 55) wait = 55;
  return static_cast<int>(wait);
}

void TestClock::TakeAdvances() {
  for (;;) {
    TestClockAdvance advance;
    const ssize_t n = recv(kit_, &advance, sizeof advance, MSG_DONTWAIT);
    if (n == 0) {
      grantedMs_ = kForever;
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof advance)) return;
    if (advance.milliseconds == kRunFree) grantedMs_ = kForever;
    if (grantedMs_ < kForever) grantedMs_ += advance.milliseconds;
    lastAdvance_ = advance.number;
  }
}

void TestClock::TellAtRest() {
  if (toldAtRest_ == lastAdvance_) return;
  toldAtRest_ = lastAdvance_;
  send(kit_, &lastAdvance_, sizeof lastAdvance_, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void TestClock::Sleep(uint32_t milliseconds) {
  const int64_t end = nowMs_ + milliseconds;
  for (;;) {
    TakeAdvances();
    if (end <= grantedMs_) {
      nowMs_ = end;
      // The line looks at the kernel's queue at most once a real
      // millisecond; a delay between looks for output to drain lets it.
      if (milliseconds > 0) {
        timespec pause{0, 1000000L};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
      }
      return;
    }
    nowMs_ = grantedMs_;
    TellAtRest();
    // A plain delay looks at nothing else, as the real one does.
    pollfd kit{kit_, POLLIN, 0};
    poll(&kit, 1, -1);
  }
}

void TestClock::WaitForInput(std::span<const int> handles, int timeoutMs) {
  WaitForInputOrRoom(handles, -1, timeoutMs);
}

void TestClock::WaitForInputOrRoom(std::span<const int> handles, int roomHandle, int timeoutMs) {
  PollSet set(handles, roomHandle);
  TakeAdvances();
  // What is already there (or room already made) comes before any time
  // passes.
  if (set.count > 0 && poll(set.fds, set.count, 0) > 0) return;
  const int64_t end = timeoutMs < 0 ? kForever : nowMs_ + timeoutMs;
  if (end <= grantedMs_) {
    nowMs_ = end;
    return;
  }
  nowMs_ = grantedMs_;
  TellAtRest();
  set.Add(kit_, POLLIN);
  // A signal cuts the wait short, which is what the end flags want.
  if (poll(set.fds, set.count, -1) <= 0) return;
  if (set.fds[set.count - 1].revents != 0) TakeAdvances();
  // Input (or room) that came is taken at the time it came; only an
  // advance alone lets the wait's time pass.
  for (nfds_t i = 0; i + 1 < set.count; ++i) {
    if (set.fds[i].revents != 0) return;
  }
  nowMs_ = std::min(end, grantedMs_);
}

}  // namespace moki
