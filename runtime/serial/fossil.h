// The caller's port, seen through the serial driver's calls. The only code
// that talks to the driver. Port 255 means no port: every call then does
// nothing and reports that nothing is there.
//
// A character reaches the wire only when the caller's side is not muted, the
// line has carrier, the session is not local and there is a port; the
// CharSentHook sees every character offered while not muted.
//
// While sends are held (the output channel holds them for a chunk), text
// handed to SendString without a hook is gathered here and goes to the
// driver as one run when the hold ends or before any other call reaches it,
// so the order of all that is sent stays as written while a byte costs no
// driver call.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/fossil_driver.h"
#include "platform/signals.h"
#include "support/door_hooks.h"
#include "support/exit_codes.h"
#include "support/program_end.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

class FossilPort {
 public:
  static constexpr uint16_t kNoPort = 255;
  // How long a wait for the output to drain gives up after: a line held by
  // flow control, or a caller who stopped reading, would otherwise keep
  // the door from ever ending. An end asked for by a signal waits only
  // briefly: whoever sent it may kill the door soon after.
  static constexpr uint32_t kDrainLimitMs = 30'000;
  static constexpr uint32_t kEndSignalDrainMs = 1'500;

  // Signals: once an end is asked for, no drain waits longer than
  // kEndSignalDrainMs, wherever the call is (a display's start as the end).
  FossilPort(FossilDriver& driver, Clock& clock, const SessionFlags& flags, const DoorHooks& hooks,
             const EndSignals& signals)
      : driver_(driver), clock_(clock), flags_(flags), hooks_(hooks), signals_(signals) {}

  void SetComPort(uint16_t port) { comPort_ = port; }
  uint16_t ComPort() const { return comPort_; }
  // Opens the port; without an answer from the driver it shows
  // "Unable to initialize fossil driver!!" and three bells on the local
  // console (through notice) and ends the program: a malformed line
  // setting as a configuration to mend, a wait for a caller that was ended
  // as asked, anything else as a line that cannot be opened.
  template <typename Notice>
  void FossilInit(Notice&& notice);
  // Opens the port again after a program ran. A line that went away with
  // its caller meanwhile stays closed: no carrier, so the carrier watch
  // ends the call as for any hang-up. Any other failure is FossilInit's.
  template <typename Notice>
  void FossilReopen(Notice&& notice);
  void FossilDeinit();
  uint16_t FossilStatus();
  void SendChar(char ch);
  void SendString(std::string_view text);
  char ReceiveChar();
  bool CharWaiting();
  bool CarrierPresent();
  void WaitOutputDrained();
  void WaitOutputDrainedFor(uint32_t limitMs);
  void PurgeOutput();
  void SetDtr(bool raise);
  // Pushes queued output out; called at every wait.
  void Flush();
  // The same at most once a tick; called at every poll. Within a tick the
  // driver's buffer goes out whenever it is full, so a door that writes
  // much costs a system call per buffer, not per poll.
  void FlushWhenDue();
  // Holds are counted, so a nested chunk's hold ends inside its outer one.
  // Whether text may be gathered is decided at each start and end of a
  // hold: muting, a hook or local mode set in the middle of a chunk (by a
  // hot key) act from the next chunk on.
  void HoldSends() {
    ++holds_;
    gatherLimit_ = Gathering() ? kPendingLimit : 0;
  }
  void ReleaseSends() {
    if (--holds_ == 0) {
      gatherLimit_ = 0;
      PushPending();
    } else {
      gatherLimit_ = Gathering() ? kPendingLimit : 0;
    }
  }
  int WaitHandle() const;
  // The line's descriptor to wait on for room while the driver holds
  // output of its own, else -1.
  int RoomHandle() const;
  // The line has carrier and its buffer has no room: the caller takes
  // nothing for now.
  bool Backlogged();
  int64_t HeldInputDueInMs() const;
  // The line for a program run in the middle of the call, and back after it;
  // nothing to hand over without a port or in local mode.
  LineHandOver HandOver(bool keptOpen);
  void TakeBack();
  // The line the BBS's drop file gives for a port.
  void OfferLine(uint16_t port, const BbsLine& line) { driver_.OfferLine(port, line); }
  bool HangUpWakesWait() const { return driver_.HangUpWakesWait(); }
  // A socket handed over or a telnet line, once open (see fossil_driver.h).
  bool SocketOrTelnetLine() const;
  // The caller's character set from here on; what was sent before goes out
  // as it was written.
  void SetCharset(LineCharset charset);
  void WatchCursorReport(uint32_t milliseconds);
  std::optional<CursorPosition> CursorReport();

  bool remoteMuted = false;  // a door may silence the caller's side
  bool sendBreak = false;    // from the modem configuration

 private:
  static constexpr std::size_t kPendingLimit = 1024;
  bool Gathering() const {
    return !remoteMuted && !hooks_.charSentHook && !flags_.localMode && comPort_ != kNoPort;
  }
  void SendNow(std::string_view text);
  bool InitDriver();
  template <typename Notice>
  [[noreturn]] void InitFailed(Notice&& notice);
  // Hands the gathered text to the driver.
  void PushPending();
  FossilDriver& driver_;
  Clock& clock_;
  const SessionFlags& flags_;
  const DoorHooks& hooks_;
  const EndSignals& signals_;
  uint16_t comPort_ = kNoPort;
  std::array<char, kPendingLimit> pending_;
  std::size_t pendingSize_ = 0;
  int holds_ = 0;
  std::size_t gatherLimit_ = 0;  // kPendingLimit while a hold gathers, else 0
  uint32_t lastFlushTick_ = UINT32_MAX;
};

template <typename Notice>
void FossilPort::FossilInit(Notice&& notice) {
  if (!InitDriver()) InitFailed(notice);
}

template <typename Notice>
void FossilPort::FossilReopen(Notice&& notice) {
  if (!InitDriver() && !driver_.LineGone()) InitFailed(notice);
}

template <typename Notice>
void FossilPort::InitFailed(Notice&& notice) {
  notice("Unable to initialize fossil driver!!\r\n\a\a\a");
  const std::string why = driver_.InitFailure();
  if (!why.empty()) notice(why + "\r\n");
  switch (driver_.InitFailureKindOf()) {
    case InitFailureKind::kWaitEnded:
      Halt(0);
    case InitFailureKind::kMalformedSetting:
      Halt(exit_code::kBadConfiguration);
    case InitFailureKind::kLineUnavailable:
      break;
  }
  Halt(exit_code::kLineUnavailable);
}

}  // namespace moki
