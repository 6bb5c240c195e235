// What the caller's terminal takes, found by asking it, for a caller whose
// BBS did not say (or said plain where it did not know). One question at
// the start of a row: an AVATAR cursor-right (^V ^F), then a cursor-
// position request (ESC [ 6 n). A terminal that answers takes ANSI; if its
// cursor was on column 2, the AVATAR command moved it, and it takes AVATAR
// too. A terminal that answers nothing within half a second of the
// runtime's clock is plain. What the question may have shown on a plain
// terminal is wiped ("\r", blanks, "\r"); keys typed meanwhile are kept for
// the door, as for the character-set question. The result is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "runtime/serial/caller_charset.h"
#include "runtime/serial/fossil.h"
#include "support/session_flags.h"

namespace moki {

class TerminalProbe {
 public:
  static constexpr int kAnswerMs = CallerCharset::kAnswerMs;
  static constexpr uint32_t kLateAnswerMs = CallerCharset::kLateAnswerMs;

  using Log = std::function<void(std::string_view)>;
  TerminalProbe(FossilPort& port, Clock& clock, Log log)
      : port_(port), clock_(clock), log_(std::move(log)) {}

  // The kit option: session start asks a remote caller the BBS gave as
  // plain, before the character set is chosen.
  bool atSessionStart = false;

  // Asks the terminal on the open line; the cursor ends at its row's start.
  CallerTerminal Detect();
  // The session's emulation flags for a terminal.
  static void Apply(CallerTerminal terminal, SessionFlags& flags);

 private:
  FossilPort& port_;
  Clock& clock_;
  Log log_;
};

}  // namespace moki
