// The caller's character set, chosen once at session start from the sysop's
// setting, or without one from the line (auto on a socket or telnet line,
// CP437 elsewhere; see charset_setting.h). With "auto" an ANSI caller's terminal is asked: a
// character that takes one column in UTF-8 and three where every byte takes one, then a
// cursor-position request; the column of the answer decides, and what was
// written is erased. No answer in half a second means CP437, as does a plain
// or AVATAR caller (AVATAR has no UTF-8 form, so even a sysop's utf8 gives
// an AVATAR caller CP437, with a notice). The choice of "auto" is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/fossil_driver.h"
#include "platform/notices.h"
#include "runtime/serial/charset_setting.h"
#include "runtime/serial/fossil.h"

namespace moki {

// The caller's emulation, as far as the choice cares.
enum class CallerTerminal { kPlain, kAnsi, kAvatar };

// Waits up to answerMs of the clock for the report of a cursor-position
// request the line watches for, woken by what the caller sends; a status
// request takes it in (telnet answers go out, keys stay queued for the
// door). None when the time passes or the carrier goes.
std::optional<CursorPosition> AwaitCursorReport(FossilPort& port, Clock& clock, int answerMs);

class CallerCharset {
 public:
  // How long the terminal has to answer; and how long from the question a
  // late answer is still taken out of the caller's keys rather than read as
  // keys (an xterm's answer looks like Shift-F3).
  static constexpr int kAnswerMs = 500;
  static constexpr uint32_t kLateAnswerMs = 3000;

  using Log = std::function<void(std::string_view)>;
  CallerCharset(FossilPort& port, Clock& clock, NoticeSink& notices, Log log)
      : port_(port), clock_(clock), notices_(notices), log_(std::move(log)) {}

  // Sets the line's character set for this caller; the port is open.
  void Choose(const CharsetSetting& setting, CallerTerminal terminal);
  LineCharset Chosen() const { return chosen_; }

 private:
  LineCharset AskTerminal();

  FossilPort& port_;
  Clock& clock_;
  NoticeSink& notices_;
  Log log_;
  LineCharset chosen_ = LineCharset::kCp437;
};

}  // namespace moki
