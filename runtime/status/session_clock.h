// The caller's time, kept from the BIOS tick count at every poll: idle and
// time-limit ticks are charged, whole minutes taken from the time left, the
// carrier watched, the door ended when the time is up or the line lost, and
// the status line's live fields (page 1's minutes, page 4's clock) kept
// current.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "runtime/screen/local_console.h"
#include "runtime/serial/fossil.h"
#include "runtime/status/status_line.h"
#include "support/bbs_records.h"
#include "support/door_hooks.h"
#include "support/session_flags.h"

namespace moki {

class SessionClock {
 public:
  static constexpr uint16_t kTicksPerMinute = 1092;

  // Record is the caller's, whose minutes are charged; the hooks give the
  // door's TimeHook; writeLog reaches the system log, which sits above.
  SessionClock(Clock& clock, const SessionFlags& flags, FossilPort& port, ExitInfoRecord& record,
               const DoorHooks& hooks, StatusLine& status, LocalConsole& screen,
               std::function<void(std::string_view)> writeLog)
      : clock_(clock),
        flags_(flags),
        port_(port),
        record_(record),
        hooks_(hooks),
        status_(status),
        screen_(screen),
        writeLog_(std::move(writeLog)) {}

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
  Clock& clock_;
  const SessionFlags& flags_;
  FossilPort& port_;
  ExitInfoRecord& record_;
  const DoorHooks& hooks_;
  StatusLine& status_;
  LocalConsole& screen_;
  std::function<void(std::string_view)> writeLog_;
};

}  // namespace moki
