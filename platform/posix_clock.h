// The real clock: local wall time from the system, BIOS ticks derived from
// the monotonic clock anchored to the wall clock once at start, so a change
// of the system time does not make the tick count jump.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace moki {

class PosixClock final : public Clock {
 public:
  PosixClock();
  LocalTime Now() override;
  uint32_t BiosTicks() override;
  int MillisecondsToNextTick() override;
  void Sleep(uint32_t milliseconds) override;
  void WaitForInput(std::span<const int> handles, int timeoutMs) override;

 private:
  // Milliseconds since local midnight at start, in the monotonic time base.
  int64_t MillisecondsSinceMidnight() const;
  int64_t anchorMidnightMs_ = 0;  // wall ms since midnight at start
  int64_t anchorMonotonicMs_ = 0;
};

}  // namespace moki
