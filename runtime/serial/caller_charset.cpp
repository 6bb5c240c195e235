// The caller's character set at session start; see caller_charset.h.
#include "runtime/serial/caller_charset.h"

#include <string>

namespace moki {
namespace {

// U+FFEE, a halfwidth white circle: one column in UTF-8, whatever the
// terminal's width for ambiguous characters; its three bytes are printable
// in CP437 and in Latin-1 alike (none is a C1 control), so a terminal that
// takes a column a byte moves three.
constexpr std::string_view kProbe = "\r\xef\xbf\xae\x1b[6n";
constexpr int kUtf8Column = 2;
constexpr int64_t kDayMs = 24LL * 3600 * 1000;

}  // namespace

void CallerCharset::Choose(const CharsetSetting& setting, CallerTerminal terminal) {
  chosen_ = LineCharset::kCp437;
  if (!setting.unknown.empty()) {
    notices_.Notice("\xfe " + setting.source +
                    " is not cp437, utf8 or auto: the caller gets CP437\r\n");
  }
  switch (ChoiceInForce(setting, port_.SocketOrTelnetLine())) {
    case CharsetChoice::kCp437:
      return;
    case CharsetChoice::kUtf8:
      if (terminal == CallerTerminal::kAvatar) {
        notices_.Notice("\xfe " + setting.source +
                        ": AVATAR has no UTF-8 form, so this AVATAR caller gets CP437\r\n");
        return;
      }
      chosen_ = LineCharset::kUtf8;
      break;
    case CharsetChoice::kAuto:
      if (terminal == CallerTerminal::kAnsi) {
        chosen_ = AskTerminal();
      } else {
        log_(terminal == CallerTerminal::kAvatar ? "Caller's terminal: CP437 (AVATAR caller)"
                                                 : "Caller's terminal: CP437 (plain caller)");
      }
      break;
  }
  port_.SetCharset(chosen_);
}

LineCharset CallerCharset::AskTerminal() {
  port_.SendString(kProbe);
  port_.WatchCursorReport(kLateAnswerMs);
  port_.Flush();
  const std::optional<CursorPosition> report = AwaitCursorReport(port_, clock_, kAnswerMs);
  const bool utf8 = report && report->column == kUtf8Column;
  // The probe took one column or three from the line's start.
  port_.SendString(utf8 ? "\r \r" : "\r   \r");
  if (!report) {
    log_("Caller's terminal: CP437 (no answer to the cursor-position request)");
  } else {
    log_(utf8 ? "Caller's terminal: UTF-8" : "Caller's terminal: CP437 (a column a byte)");
  }
  return utf8 ? LineCharset::kUtf8 : LineCharset::kCp437;
}

namespace {

int64_t Milliseconds(Clock& clock) {
  const LocalTime t = clock.Now();
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
}

}  // namespace

std::optional<CursorPosition> AwaitCursorReport(FossilPort& port, Clock& clock, int answerMs) {
  const int64_t start = Milliseconds(clock);
  for (;;) {
    port.FossilStatus();
    if (std::optional<CursorPosition> report = port.CursorReport()) return report;
    if (!port.CarrierPresent()) return std::nullopt;
    const int64_t waited = (Milliseconds(clock) - start + kDayMs) % kDayMs;
    if (waited >= answerMs) return std::nullopt;
    const int handle = port.WaitHandle();
    clock.WaitForInput({&handle, 1}, static_cast<int>(answerMs - waited));
  }
}

}  // namespace moki
