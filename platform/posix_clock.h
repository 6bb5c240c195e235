// The real clock: local wall time from the system, BIOS ticks derived from
// the monotonic clock anchored to the wall clock once at start, so a change
// of the system time does not make the tick count jump.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/poll_set.h"
#include "platform/wait_readiness.h"

namespace moki {

class PosixClock final : public Clock, public WaitReadiness {
 public:
  PosixClock();
  LocalTime Now() override;
  uint32_t BiosTicks() override;
  int MillisecondsToNextTick() override;
  void Sleep(uint32_t milliseconds) override;
  void WaitForInput(std::span<const int> handles, int timeoutMs) override;
  void WaitForInputOrRoom(std::span<const int> handles, int roomHandle, int timeoutMs) override;
  bool ReadySince(int fd, uint64_t& since) const override;

 private:
  // Milliseconds since local midnight at start, in the monotonic time base.
  int64_t MillisecondsSinceMidnight() const;
  int64_t anchorMidnightMs_ = 0;  // wall ms since midnight at start
  int64_t anchorMonotonicMs_ = 0;
  // The last wait: its number, what it watched and what it found readable.
  static constexpr int kMostHandles = PollSet::kMostInputs;
  uint64_t waits_ = 0;
  int watched_[kMostHandles]{};
  bool ready_[kMostHandles]{};
  int watchedCount_ = 0;
};

}  // namespace moki
