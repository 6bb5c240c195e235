// Tick accounting, the carrier watch and the time limit.
#include "runtime/status/session_clock.h"

#include "runtime/runtime.h"

namespace moki {

void SessionClock::CountTicks() {
  const auto now = static_cast<int32_t>(rt_.platform.clock.BiosTicks());
  // The first reading only sets the mark; a count that went back at
  // midnight is charged to nobody.
  if (now > lastTickReading && lastTickReading > 0) {
    const auto delta = static_cast<uint16_t>(now - lastTickReading);
    if (idleWatchOn) idleTicks = static_cast<uint16_t>(idleTicks + delta);
    if (!timeFrozen) limitTicks = static_cast<uint16_t>(limitTicks + delta);
  }
  lastTickReading = now;
}

void SessionClock::WatchCarrier() {
  if (rt_.flags.localMode || rt_.port.CarrierPresent()) return;
  rt_.log.WriteLog("Carrier lost.");
  Halt(0);
}

void SessionClock::ChargeMinutes() {
  ExitInfoRecord& rec = rt_.exitInfo.record;
  while (limitTicks >= kTicksPerMinute) {
    limitTicks = static_cast<uint16_t>(limitTicks - kTicksPerMinute);
    rec.SetTimeLeft(static_cast<uint16_t>(rec.TimeLeft() - 1));
    rec.SetTimeUsedToday(static_cast<int16_t>(rec.TimeUsedToday() + 1));
    if (rt_.hooks.timeHook) rt_.hooks.timeHook(rec.TimeLeft());
    rt_.status.ShowStatusPage(static_cast<uint8_t>(rec.StatusPage() + 10));
    // Time gone below zero shows as a huge unsigned count.
    if (rec.TimeLeft() == 0 || rec.TimeLeft() > 60000) Halt(0);
  }
}

void SessionClock::ClockStep() {
  CountTicks();
  WatchCarrier();
  ChargeMinutes();
}

void SessionClock::AdjustTime(int16_t minutes) {
  ExitInfoRecord& rec = rt_.exitInfo.record;
  while (minutes != 0) {
    const int step = minutes < 0 ? 1 : -1;
    rec.SetTimeUsedToday(static_cast<int16_t>(rec.TimeUsedToday() + step));
    rec.SetTimeLeft(static_cast<uint16_t>(rec.TimeLeft() - step));
    minutes = static_cast<int16_t>(minutes + step);
    ClockStep();
  }
}

}  // namespace moki
