// The caller's time, kept from the BIOS tick count at every poll: idle and
// time-limit ticks are charged, whole minutes taken from the time left, the
// carrier watched, the door ended when the time is up or the line lost, and
// the status line's live fields (page 1's minutes, page 4's clock) kept
// current.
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
  bool idleWatchOn = true;  // IdleWatchOn: false stops the inactivity count
  bool timeFrozen = false;  // TimeFrozen: true stops the time limit's count
  uint16_t shownTimeLeft = 0;
  bool shownWantsChat = false;
  int32_t lastClockRefresh = 0;

  void CountTicks();
  void ClockStep();
  void AdjustTime(int16_t minutes);

  // Ticks from now until a step would next have something to do on its own
  // (a minute to charge, page 4's clock to refresh); at least 1.
  uint32_t TicksUntilDue();

 private:
  void WatchCarrier();
  void ChargeMinutes();
  void RefreshLiveFields();
  Runtime& rt_;
};

}  // namespace moki
