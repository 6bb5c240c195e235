// Time and waiting, behind one interface so tests can set and advance time.
//
// BiosTicks counts timer ticks since local midnight at 1193180/65536 ticks a
// second (1573040 a day), wrapping to 0 at midnight, as the PC's timer did.
#pragma once

#include <cstdint>
#include <span>

#include "support/local_time.h"

namespace moki {

inline constexpr uint32_t kTicksPerDay = 1573040;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() = 0;
  virtual uint32_t BiosTicks() = 0;
  // Milliseconds until the tick count next changes (0 to 55).
  virtual int MillisecondsToNextTick() = 0;
  // A plain delay: no input is looked at.
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Blocks until one of the handles (descriptors; negative ones are ignored)
  // is readable or the time has passed. Never spins.
  virtual void WaitForInput(std::span<const int> handles, int timeoutMs) = 0;
  // The same, and ends too once RoomHandle (when not negative) is writable.
  virtual void WaitForInputOrRoom(std::span<const int> handles, int roomHandle, int timeoutMs) = 0;
};

}  // namespace moki
