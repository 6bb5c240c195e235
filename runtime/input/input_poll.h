// The one place the runtime looks for input and does its background work:
// each poll runs a clock step, takes at most one key from the sysop's
// keyboard and at most one from the caller, and watches for inactivity.
// Every wait (a key read, a delay) polls and sleeps in between, never spins.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "runtime/serial/fossil.h"
#include "runtime/status/session_clock.h"
#include "runtime/status/status_line.h"
#include "support/door_hooks.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

// The parts a poll looks at and steps. The hooks give the hot-key slots and
// the inactivity hook.
struct PollParts {
  const SessionFlags& flags;
  SysopConsole& keyboard;
  const EndSignals& signals;
  Clock& clock;
  FossilPort& port;
  SessionClock& sessionClock;
  const DoorHooks& hooks;
  StatusLine& status;
};

// What a poll asks of the runtime and the log, which sit above it.
struct PollActions {
  std::function<void()> mirrorConsole;  // the sysop's screen shown now
  std::function<void()> mirrorWhenDue;  // the same at most once a tick
  std::function<void(std::string_view text)> writeLog;
};

class InputPoll {
 public:
  static constexpr std::size_t kQueueLimit = 250;

  InputPoll(PollParts parts, PollActions actions) : parts_(parts), actions_(std::move(actions)) {}

  PString localKeys;   // LocalKeys
  PString remoteKeys;  // RemoteKeys
  bool remoteScanPending = false;
  bool lastKeyLocal = false;
  PString pauseKeys;  // PauseKeys: a door may fill it
  PString stopKeys;   // StopKeys of the stop-key prompts
  bool hotKeysArmed = true;
  uint16_t idleMark = 0;

  bool PollInput();
  char GetKey();
  void FlushKeys();
  void DoorDelay(uint16_t milliseconds);
  bool CheckPauseKey(char ch);
  // Gives the processor away until input arrives, the line hangs up, or the
  // next moment a poll would have work of its own (a minute to charge, a
  // status field to refresh, the inactivity mark), but never longer than
  // ticksAtMost ticks. Polling after it gives what polling at every tick
  // would have given.
  void ReleaseTimeSlice(uint32_t ticksAtMost = kNoTickLimit);
  static constexpr uint32_t kNoTickLimit = 0xFFFFFFFF;
  // One round of a wait for the caller's output to leave: false at once
  // when it has gone (or the carrier has), otherwise as ReleaseTimeSlice,
  // and true. Whether to wait and how long come from the same look.
  bool ReleaseWhileSending();

 private:
  void WaitForRoom();
  void TakeLocalKey();
  void TakeRemoteKey();
  void RunHotKey(uint8_t scan);
  void QueueRemoteEscape();
  bool WaitRemote(int milliseconds);
  void WatchInactivity();
  uint32_t TicksUntilDue();
  struct LineLook {
    bool endsWait = false;  // a key came in, or the carrier has gone
    bool outputOnItsWay = false;
  };
  LineLook LookAtLine();
  // What a wait does about output on its way: nothing (the system sends
  // it by itself), look again soon (someone waits for it to leave), or
  // wake when the line takes more of what the driver holds.
  enum class OutputWait : uint8_t { kNone, kLooks, kRoom };
  OutputWait ForOutput(bool outputOnItsWay, bool looks) const;
  void Sleep(uint32_t ticksAtMost, OutputWait output);
  int64_t NextOutputLook(bool outputOnItsWay);
  PollParts parts_;
  PollActions actions_;
  int64_t outputLookMs_ = 1;
  int roomWaits_ = 0;
};

}  // namespace moki
