// Key gathering from both ends, the inactivity watch, and the waits built
// on them. Caller terminal keys are turned into NUL + PC scan code here.
#include "runtime/input/input_poll.h"

#include <algorithm>
#include <array>

#include "support/program_end.h"

namespace moki {
namespace {

constexpr uint8_t kF1 = 59, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68;

// WordStar-style control keys and DEL from the caller, as PC scan codes.
uint8_t ControlKeyScan(uint8_t b) {
  switch (b) {
    case 1:
      return 's';  // Ctrl+Left
    case 3:
      return 'Q';  // PgDn
    case 6:
      return 't';  // Ctrl+Right
    case 7:
      return 'S';  // Del
    case 18:
      return 'I';  // PgUp
    case 22:
      return 'R';  // Ins
    case 127:
      return 'S';  // Del
    default:
      return 0;
  }
}

// The final byte of ESC [ x cursor keys.
uint8_t CursorKeyScan(uint8_t d) {
  switch (d) {
    case 'A':
      return 'H';  // Up
    case 'B':
      return 'P';  // Down
    case 'C':
      return 'M';  // Right
    case 'D':
      return 'K';  // Left
    case 'H':
      return 'G';  // Home
    case 'K':
      return 'O';  // End
    default:
      return 0;
  }
}

// How long the caller may leave ESC [ without its final byte before the two
// are taken as typed.
constexpr uint32_t kEscapeBracketTicks = 2 * 18;

constexpr int64_t kCarrierLookMs = 1000;
constexpr int64_t kFirstOutputLookMs = 1;
constexpr int64_t kLastOutputLookMs = 64;
// Past midnight the clock's page refresh is due anyway; this only bounds the
// number handed to poll().
constexpr int64_t kLongestWaitMs = 24 * 3600 * 1000;

}  // namespace

bool InputPoll::PollInput() {
  if (!parts_.flags.runtimeStarted) return parts_.keyboard.KeyWaiting();
  if (parts_.signals.EndRequested()) Halt(0);
  // What was written reaches the caller and the sysop's screen within a tick.
  parts_.port.FlushWhenDue();
  WaitForRoom();
  actions_.mirrorWhenDue();
  parts_.sessionClock.ClockStep();
  TakeLocalKey();
  TakeRemoteKey();
  bool waiting = !localKeys.empty() || !remoteKeys.empty();
  if (waiting) {
    parts_.sessionClock.idleTicks = 0;
    idleMark = 0;
  }
  WatchInactivity();
  return waiting;
}

// A caller whose line takes nothing (a window that stays closed) holds the
// door's output here, at a poll, not inside a send: meanwhile the clock
// and the time limit, the carrier, both keyboards and their hot keys, the
// end signals and the sysop's screen with its watchers go on. What a hot
// key or a hook writes meanwhile joins the driver's queue without another
// wait of its own.
void InputPoll::WaitForRoom() {
  if (roomWaits_ > 0 || !parts_.port.Backlogged()) return;
  struct Depth {
    int& waits;
    explicit Depth(int& w) : waits(w) { ++waits; }
    ~Depth() { --waits; }
  } depth(roomWaits_);
  for (;;) {
    if (parts_.signals.EndRequested()) Halt(0);
    parts_.sessionClock.ClockStep();
    TakeLocalKey();
    TakeRemoteKey();
    if (!localKeys.empty() || !remoteKeys.empty()) {
      parts_.sessionClock.idleTicks = 0;
      idleMark = 0;
    }
    WatchInactivity();
    parts_.port.Flush();
    if (!parts_.port.Backlogged()) return;
    // As before every sleep: what the screen and its watchers should see
    // (a watcher that has just said hello gets it now, not a minute on).
    actions_.mirrorConsole();
    Sleep(kNoTickLimit, OutputWait::kRoom);
  }
}

void InputPoll::RunHotKey(uint8_t scan) {
  hotKeysArmed = false;
  PString savedStopKeys = stopKeys;
  stopKeys.clear();
  // Re-armed even when the procedure ends the program, so the exit handler
  // sees the runtime as it was.
  struct Rearm {
    InputPoll& in;
    PString& saved;
    ~Rearm() {
      in.stopKeys = saved;
      in.hotKeysArmed = true;
    }
  } rearm{*this, savedStopKeys};
  parts_.hooks.hotKeys[scan]();
}

void InputPoll::TakeLocalKey() {
  SysopConsole& keyboard = parts_.keyboard;
  if (localKeys.size() >= kQueueLimit || !keyboard.KeyWaiting()) return;
  char ch = static_cast<char>(keyboard.ReadKey());
  if (ch != '\0') {
    if (!CheckPauseKey(ch)) localKeys.push_back(ch);
    return;
  }
  const uint8_t scan = keyboard.ReadKey();
  const bool statusKey = (scan >= kF1 && scan <= kF7) || scan == kF10;
  if (!statusKey) {
    const bool hasSlot = scan < DoorHooks::kHotKeySlots && parts_.hooks.hotKeys[scan];
    if (hasSlot && hotKeysArmed) {
      RunHotKey(scan);
    } else if (scan != kF8 && scan != kF9) {
      localKeys.push_back('\0');
      localKeys.push_back(static_cast<char>(scan));
    }
  }
  if (scan >= kF1 && scan <= kF10 && !parts_.status.statusLineFrozen)
    parts_.status.ShowStatusPage(static_cast<uint8_t>(scan - 48));
}

bool InputPoll::WaitRemote(int milliseconds) {
  if (parts_.port.CharWaiting()) return true;
  const int handles[] = {parts_.port.WaitHandle()};
  parts_.clock.WaitForInput(handles, milliseconds);
  return parts_.port.CharWaiting();
}

void InputPoll::QueueRemoteEscape() {
  bool next = false;
  for (int i = 0; i < 10 && !next; ++i) next = WaitRemote(10);
  if (!next) {
    remoteKeys.push_back('\x1b');
    return;
  }
  char c = parts_.port.ReceiveChar();
  if (c != '[') {
    remoteKeys.push_back('\x1b');
    remoteKeys.push_back(c);
    return;
  }
  const uint32_t start = parts_.clock.BiosTicks();
  while (!parts_.port.CharWaiting()) {
    parts_.sessionClock.ClockStep();
    uint32_t now = parts_.clock.BiosTicks();
    if ((now + kTicksPerDay - start) % kTicksPerDay > kEscapeBracketTicks) {
      remoteKeys += "\x1b[";
      return;
    }
    WaitRemote(parts_.clock.MillisecondsToNextTick());
  }
  const uint8_t d = static_cast<uint8_t>(parts_.port.ReceiveChar());
  if (uint8_t scan = CursorKeyScan(d)) {
    remoteKeys.push_back('\0');
    remoteKeys.push_back(static_cast<char>(scan));
  } else {
    remoteKeys += "\x1b[";
    remoteKeys.push_back(static_cast<char>(d));
  }
}

void InputPoll::TakeRemoteKey() {
  if (parts_.flags.localMode || remoteKeys.size() >= kQueueLimit || !parts_.port.CharWaiting())
    return;
  const uint8_t b = static_cast<uint8_t>(parts_.port.ReceiveChar());
  if (b == 0) {
    // A terminal sends NUL and the scan code back to back; a lone NUL is noise.
    bool next = false;
    for (int i = 0; i < 255 && !next; ++i) next = parts_.port.CharWaiting();
    if (!next) next = WaitRemote(10);
    if (next) {
      remoteKeys.push_back('\0');
      remoteKeys.push_back(parts_.port.ReceiveChar());
    }
  } else if (uint8_t scan = ControlKeyScan(b)) {
    remoteKeys.push_back('\0');
    remoteKeys.push_back(static_cast<char>(scan));
  } else if (b == 27) {
    QueueRemoteEscape();
  } else if (!CheckPauseKey(static_cast<char>(b))) {
    remoteKeys.push_back(static_cast<char>(b));
  }
}

void InputPoll::WatchInactivity() {
  uint16_t idle = parts_.sessionClock.idleTicks;
  if (static_cast<uint16_t>(idle - idleMark) <= SessionClock::kTicksPerMinute) return;
  idleMark = idle;
  if (!parts_.hooks.inactivityHook) return;
  if (!parts_.hooks.inactivityHook(idle / SessionClock::kTicksPerMinute)) return;
  actions_.writeLog("Keyboard inactivity timeout. User disconnected.");
  parts_.port.SetDtr(false);
  Halt(0);
}

bool InputPoll::CheckPauseKey(char ch) {
  if (pauseKeys.find(ch) == PString::npos) return false;
  PString saved = pauseKeys;
  pauseKeys.clear();
  while (GetKey() == '\0') {
  }
  pauseKeys = saved;
  return true;
}

char InputPoll::GetKey() {
  if (!parts_.flags.runtimeStarted) {
    SysopConsole& keyboard = parts_.keyboard;
    while (!keyboard.KeyWaiting()) {
      if (parts_.signals.EndRequested()) Halt(0);
      const int handles[] = {keyboard.WaitHandle()};
      parts_.clock.WaitForInput(handles, KeyWaitMs(keyboard, 55));
    }
    return static_cast<char>(keyboard.ReadKey());
  }
  while (!PollInput()) ReleaseTimeSlice();
  if ((remoteScanPending && !remoteKeys.empty()) || localKeys.empty()) {
    remoteScanPending = false;
    char ch = remoteKeys[0];
    if (ch == '\0' && remoteKeys.size() > 1) remoteScanPending = true;
    remoteKeys.erase(0, 1);
    lastKeyLocal = false;
    return ch;
  }
  char ch = localKeys[0];
  localKeys.erase(0, 1);
  lastKeyLocal = true;
  return ch;
}

void InputPoll::FlushKeys() {
  while (PollInput()) GetKey();
}

void InputPoll::DoorDelay(uint16_t milliseconds) {
  Clock& clock = parts_.clock;
  if (!parts_.flags.runtimeStarted) {
    clock.Sleep(milliseconds);
    return;
  }
  const uint32_t ticks = (milliseconds + 27u) / 55u;
  // Counted as elapsed ticks, so a wait across midnight (when the count
  // returns to 0) still ends.
  uint32_t elapsed = 0;
  uint32_t last = clock.BiosTicks();
  while (elapsed < ticks) {
    PollInput();
    ReleaseTimeSlice(ticks - elapsed);
    const uint32_t now = clock.BiosTicks();
    elapsed += (now + kTicksPerDay - last) % kTicksPerDay;
    last = now;
  }
}

uint32_t InputPoll::TicksUntilDue() {
  uint32_t due = parts_.sessionClock.TicksUntilDue();
  SessionClock& clock = parts_.sessionClock;
  if (clock.idleWatchOn) {
    const auto idle = static_cast<uint16_t>(clock.idleTicks - idleMark);
    const uint32_t left =
        idle > SessionClock::kTicksPerMinute ? 0u : SessionClock::kTicksPerMinute + 1u - idle;
    due = std::min(due, left);
  }
  return std::max<uint32_t>(due, 1);
}

// While output drains, whoever waits for it (the end of a display, a key
// read after a long write) is told soon: the looks start 1 ms apart and
// double up to a tick, instead of a tick at once. The kernel tells nobody
// when its queue runs empty.
int64_t InputPoll::NextOutputLook(bool outputOnItsWay) {
  if (!outputOnItsWay) {
    outputLookMs_ = kFirstOutputLookMs;
    return kLongestWaitMs;
  }
  const int64_t look = outputLookMs_;
  outputLookMs_ = std::min<int64_t>(outputLookMs_ * 2, kLastOutputLookMs);
  return look;
}

// The one look at the line a wait decides on. Looking may take in what the
// caller typed since the poll, which the descriptor then no longer shows; a
// line that has hung up shows nothing on a descriptor either, and the next
// poll ends the call.
InputPoll::LineLook InputPoll::LookAtLine() {
  if (parts_.flags.localMode) return {};
  const uint16_t status = parts_.port.FossilStatus();
  if ((status & fossil::kCarrier) == 0) return {.endsWait = true};
  const bool keyTakenIn = (status & fossil::kDataReady) != 0 && !parts_.port.remoteMuted;
  return {.endsWait = keyTakenIn && remoteKeys.size() < kQueueLimit,
          .outputOnItsWay = (status & fossil::kOutputEmpty) == 0};
}

// Output the driver holds is pushed when the line takes more; output only
// the system holds goes out by itself, and is looked at again soon only
// for a wait that waits for it to leave.
InputPoll::OutputWait InputPoll::ForOutput(bool outputOnItsWay, bool looks) const {
  if (!outputOnItsWay) return OutputWait::kNone;
  if (parts_.port.RoomHandle() >= 0) return OutputWait::kRoom;
  return looks ? OutputWait::kLooks : OutputWait::kNone;
}

void InputPoll::ReleaseTimeSlice(uint32_t ticksAtMost) {
  parts_.port.Flush();
  actions_.mirrorConsole();
  const LineLook line = LookAtLine();
  if (!line.endsWait) Sleep(ticksAtMost, ForOutput(line.outputOnItsWay, false));
}

bool InputPoll::ReleaseWhileSending() {
  parts_.port.Flush();
  actions_.mirrorConsole();
  const LineLook line = LookAtLine();
  if (!line.outputOnItsWay) {
    // The next wait for output to leave looks soon again from its start.
    outputLookMs_ = kFirstOutputLookMs;
    return false;
  }
  if (!line.endsWait) Sleep(kNoTickLimit, ForOutput(true, true));
  return true;
}

void InputPoll::Sleep(uint32_t ticksAtMost, OutputWait output) {
  Clock& clock = parts_.clock;
  SysopConsole& keyboard = parts_.keyboard;
  // Only sources with room in their queue can wake us; a full queue's
  // descriptor would stay readable and turn the wait into a spin.
  const bool localRoom = localKeys.size() < kQueueLimit;
  const bool remote = !parts_.flags.localMode;
  std::array<int, 2> handles{-1, -1};
  // The console's own work (the monitor's connections) goes on while its
  // keys wait for room.
  handles[0] = localRoom ? keyboard.WaitHandle() : keyboard.ServiceHandle();
  if (remoteKeys.size() < kQueueLimit && remote) handles[1] = parts_.port.WaitHandle();

  // Output the system still holds is looked at again at the next tick.
  const bool looks = output == OutputWait::kLooks;
  const uint32_t ticks = looks ? 1 : std::min(ticksAtMost, TicksUntilDue());
  int64_t ms = clock.MillisecondsToNextTick();
  if (ms <= 0) ms = 1;
  // A later tick begins no sooner than this many whole milliseconds on.
  ms += (int64_t{ticks} - 1) * 65536000 / 1193180 + (ticks > 1 ? 1 : 0);
  ms = std::min<int64_t>(ms, NextOutputLook(looks));
  // A drop of DCD wakes nobody; it is looked at every second.
  if (remote && !parts_.port.HangUpWakesWait()) ms = std::min<int64_t>(ms, kCarrierLookMs);
  // Nor does the end of the watch for a late cursor report that holds a key.
  if (remote) {
    const int64_t held = parts_.port.HeldInputDueInMs();
    if (held == 0) return;
    if (held > 0) ms = std::min(ms, held);
  }
  // Keys the console has already read, or a lone Esc it holds, no
  // descriptor shows.
  if (localRoom) {
    const int64_t due = keyboard.KeyDueInMs();
    if (due == 0) return;
    if (due > 0) ms = std::min(ms, due);
  }
  const int timeout = static_cast<int>(std::min<int64_t>(ms, kLongestWaitMs));
  const int room = output == OutputWait::kRoom ? parts_.port.RoomHandle() : -1;
  if (room >= 0) {
    clock.WaitForInputOrRoom(handles, room, timeout);
  } else {
    clock.WaitForInput(handles, timeout);
  }
}

}  // namespace moki
