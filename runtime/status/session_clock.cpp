// Tick accounting, the carrier watch, the time limit and the live status
// fields.
#include "runtime/status/session_clock.h"

#include <algorithm>

#include "support/program_end.h"

namespace moki {
namespace {

constexpr int kMinutesColumn = 22;  // just after " Time: " on page 1
constexpr int kClockColumn = 67;

}  // namespace

void SessionClock::CountTicks() {
  const auto now = static_cast<int32_t>(clock_.BiosTicks());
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
  if (flags_.localMode || port_.CarrierPresent()) return;
  writeLog_("Carrier lost.");
  Halt(0);
}

void SessionClock::ChargeMinutes() {
  ExitInfoRecord& rec = record_;
  while (limitTicks >= kTicksPerMinute) {
    // The time is already up (a door held past its end, or the end text's
    // own write inside the hook): the call ends as it stands, with nothing
    // more charged, so the time left never wraps below 0.
    if (rec.TimeLeft() == 0) Halt(0);
    // Taken before the hook runs: its output polls, and that inner step
    // must only charge ticks that are new.
    limitTicks = static_cast<uint16_t>(limitTicks - kTicksPerMinute);
    rec.SetTimeLeft(static_cast<uint16_t>(rec.TimeLeft() - 1));
    rec.SetTimeUsedToday(static_cast<int16_t>(rec.TimeUsedToday() + 1));
    if (hooks_.timeHook) hooks_.timeHook(rec.TimeLeft());
    status_.ShowStatusPage(static_cast<uint8_t>(rec.StatusPage() + 10));
    // Time gone below zero shows as a huge unsigned count.
    if (rec.TimeLeft() == 0 || rec.TimeLeft() > 60000) Halt(0);
  }
}

void SessionClock::RefreshLiveFields() {
  const ExitInfoRecord& rec = record_;
  const uint8_t page = rec.StatusPage();
  const bool minutesStale =
      page == 1 && (shownTimeLeft != rec.TimeLeft() || shownWantsChat != rec.WantsChat());
  int32_t now = 0;
  bool clockStale = false;
  if (page == 4) {
    now = static_cast<int32_t>(clock_.BiosTicks());
    clockStale = now < lastClockRefresh || now - lastClockRefresh > kTicksPerMinute;
  }
  if (!minutesStale && !clockStale) return;

  LocalConsole& con = screen_;
  const uint8_t saved = con.currentAttr;
  con.currentAttr = status_.StatusColour();
  const int row = StatusLine::kFirstRow;
  if (minutesStale) {
    con.VideoWriteAt(kMinutesColumn, row + 1, MinutesField(rec.TimeLeft()));
    // A marker the caller no longer wants goes at once, not at the next
    // full redraw.
    if (rec.WantsChat()) {
      con.currentAttr = status_.WantsChatColour();
      con.VideoWriteAt(StatusLine::kWantsChatColumn, row + 1, "[WANTS CHAT]");
    } else if (shownWantsChat) {
      con.VideoWriteAt(StatusLine::kWantsChatColumn, row + 1, PString(12, ' '));
    }
    shownTimeLeft = rec.TimeLeft();
    shownWantsChat = rec.WantsChat();
  } else {
    lastClockRefresh = now;
    con.VideoWriteAt(kClockColumn, row, ClockField(clock_.Now()));
  }
  con.currentAttr = saved;
}

void SessionClock::ClockStep() {
  CountTicks();
  WatchCarrier();
  ChargeMinutes();
  RefreshLiveFields();
}

uint32_t SessionClock::TicksUntilDue() {
  const uint32_t now = clock_.BiosTicks();
  // Midnight: the count restarts and page 4's clock is due.
  uint32_t due = kTicksPerDay - now;
  if (!timeFrozen)
    due = std::min<uint32_t>(due, kTicksPerMinute - std::min(limitTicks, kTicksPerMinute));
  if (record_.StatusPage() == 4) {
    const int64_t next = int64_t{lastClockRefresh} + kTicksPerMinute + 1 - now;
    due = std::min<uint32_t>(due, next > 0 ? static_cast<uint32_t>(next) : 0);
  }
  return std::max<uint32_t>(due, 1);
}

void SessionClock::AdjustTime(int16_t minutes) {
  ExitInfoRecord& rec = record_;
  // Taking more than is left stops at 0.
  while (minutes > 0 || (minutes < 0 && rec.TimeLeft() > 0)) {
    const int step = minutes < 0 ? 1 : -1;
    rec.SetTimeUsedToday(static_cast<int16_t>(rec.TimeUsedToday() + step));
    rec.SetTimeLeft(static_cast<uint16_t>(rec.TimeLeft() - step));
    minutes = static_cast<int16_t>(minutes + step);
    ClockStep();
  }
}

}  // namespace moki
