// System time and blocking waits for the runtime.
#include "platform/posix_clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <vector>

namespace moki {
namespace {

// 1193180 / 65536 ticks a second.
constexpr int64_t kTickNumerator = 1193180;
constexpr int64_t kTickDenominator = 65536 * 1000LL;  // per millisecond

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// First millisecond (since midnight) at which tick number `tick` begins.
int64_t TickStartMs(int64_t tick) {
  // Rounds up, because BiosTicks rounds down: tick 1 begins at 54.9 ms, so 55 is the first whole
  // millisecond that counts as tick 1.
  return (tick * kTickDenominator + kTickNumerator - 1) / kTickNumerator;
}

}  // namespace

PosixClock::PosixClock() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  tm local{};
  time_t seconds = wall.tv_sec;
  localtime_r(&seconds, &local);
  // Both anchors must describe the same instant, so the monotonic clock is read right after this;
  // later times are this value plus the monotonic time elapsed.
  anchorMidnightMs_ =
      (local.tm_hour * 3600LL + local.tm_min * 60 + local.tm_sec) * 1000 + wall.tv_nsec / 1000000;
  anchorMonotonicMs_ = MonotonicMs();
}

LocalTime PosixClock::Now() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  tm local{};
  time_t seconds = wall.tv_sec;
  localtime_r(&seconds, &local);
  LocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.weekday = local.tm_wday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.hundredths = static_cast<int>(wall.tv_nsec / 10000000);
  return t;
}

int64_t PosixClock::MillisecondsSinceMidnight() const {
  constexpr int64_t kDayMs = 24LL * 3600 * 1000;
  // The sum keeps growing past midnight, so it is wrapped: started at 86399000, 2500 ms later it
  // gives 1500.
  return (anchorMidnightMs_ + (MonotonicMs() - anchorMonotonicMs_)) % kDayMs;
}

uint32_t PosixClock::BiosTicks() {
  int64_t ticks = MillisecondsSinceMidnight() * kTickNumerator / kTickDenominator;
  return static_cast<uint32_t>(ticks % kTicksPerDay);
}

int PosixClock::MillisecondsToNextTick() {
  int64_t ms = MillisecondsSinceMidnight();
  int64_t tick = ms * kTickNumerator / kTickDenominator;
  // At 100 ms the tick is 1 and tick 2 begins at 110, so the wait is 10.
  int64_t wait = TickStartMs(tick + 1) - ms;
  if (wait < 0) wait = 0;
  if (wait > 55) wait = 55;
  return static_cast<int>(wait);
}

void PosixClock::Sleep(uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the time remaining in left, so a signal does not lengthen the
  // sleep.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PosixClock::WaitForInput(std::span<const int> handles, int timeoutMs) {
  WaitForInputOrRoom(handles, -1, timeoutMs);
}

void PosixClock::WaitForInputOrRoom(std::span<const int> handles, int roomHandle, int timeoutMs) {
  PollSet set(handles, roomHandle);
  // A signal cuts the wait short, which is what the end flags want.
  const int found = poll(set.fds, set.count, timeoutMs);
  ++waits_;
  watchedCount_ = static_cast<int>(set.inputs);
  for (nfds_t i = 0; i < set.inputs; ++i) {
    watched_[i] = set.fds[i].fd;
    // On a timeout or failed poll nothing counts as ready. Any revents bit counts, so a hangup or
    // error also reports ready.
    ready_[i] = found > 0 && set.fds[i].revents != 0;
  }
}

bool PosixClock::ReadySince(int fd, uint64_t& since) const {
  // The caller keeps since, so each wait answers it once: with since 4 and waits_ 5 it gets the
  // result, then false until another wait.
  if (since == waits_) return false;
  since = waits_;
  for (int i = 0; i < watchedCount_; ++i) {
    if (watched_[i] == fd) return ready_[i];
  }
  // The last wait did not watch this descriptor, so nothing rules out input.
  return true;
}

}  // namespace moki
