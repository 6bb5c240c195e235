// The caller's time, kept from the BIOS tick count at every poll: idle and
// time-limit ticks are charged, whole minutes taken from the time left, the
// carrier watched, and the door ended when the time is up or the line lost.
#pragma once

#include <cstdint>

namespace moki {

class Runtime;

class SessionClock {
 public:
  static constexpr uint16_t kTicksPerMinute = 1092;

  explicit SessionClock(Runtime& rt) : rt_(rt) {}

  int32_t lastTickReading = 0;
  uint16_t idleTicks = 0;
  uint16_t limitTicks = 0;
  bool idleWatchOn = true;
  bool timeFrozen = false;

  void CountTicks();
  void ClockStep();
  void AdjustTime(int16_t minutes);

 private:
  void WatchCarrier();
  void ChargeMinutes();
  Runtime& rt_;
};

}  // namespace moki
