// The question put to the caller's terminal; see terminal_probe.h.
#include "runtime/serial/terminal_probe.h"

namespace moki {
namespace {

constexpr std::string_view kQuestion = "\r\x16\x06\x1b[6n";
// As much as a terminal that shows every byte of the question draws.
constexpr std::string_view kWipe = "\r      \r";
constexpr int kAvatarColumn = 2;

}  // namespace

CallerTerminal TerminalProbe::Detect() {
  port_.SendString(kQuestion);
  port_.WatchCursorReport(kLateAnswerMs);
  port_.Flush();
  const std::optional<CursorPosition> report = AwaitCursorReport(port_, clock_, kAnswerMs);
  port_.SendString(kWipe);
  port_.Flush();
  if (!report) {
    log_("Caller's terminal: plain (no answer to the cursor-position request)");
    return CallerTerminal::kPlain;
  }
  if (report->column == kAvatarColumn) {
    log_("Caller's terminal: AVATAR (it answered, and moved on an AVATAR command)");
    return CallerTerminal::kAvatar;
  }
  log_("Caller's terminal: ANSI (it answered the cursor-position request)");
  return CallerTerminal::kAnsi;
}

void TerminalProbe::Apply(CallerTerminal terminal, SessionFlags& flags) {
  // An AVATAR terminal takes ANSI too, as the drop files have it.
  flags.ansiCaller = terminal != CallerTerminal::kPlain;
  flags.avatarCaller = terminal == CallerTerminal::kAvatar;
}

}  // namespace moki
