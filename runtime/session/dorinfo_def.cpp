// A lone DORINFO1.DEF into the session record; see dorinfo_def.h.
#include "runtime/session/dorinfo_def.h"

namespace moki {
namespace {

// The RBBS reading that Linux BBSes write: 2 is ANSI colour, not AVATAR.
// An ANSI sequence reaches an AVATAR terminal readably; AVATAR codes on an
// ANSI terminal do not.
constexpr DropEmulation kEmulations[] = {DropEmulation::kPlain, DropEmulation::kAnsi,
                                         DropEmulation::kAnsi, DropEmulation::kRip};

// First and last name; a BBS that has only one name leaves the last empty.
PString CallerName(DropFileLines& lines) {
  const PString first = lines.CallerText(7, "caller's first name");
  const PString last = lines.CallerText(8, "caller's last name");
  if (first.empty() || last.empty()) return first + last;
  return first + " " + last;
}

}  // namespace

bool ReadDorInfoDef(DropFileLines& lines, DropFileCall& call) {
  if (lines.TooShort(7)) return false;
  lines.NoteShort(kDorInfoLines);
  const std::optional<int> port = ParseComPort(lines.Text(4));
  if (!port) {
    lines.Notice(4, "COM port", "'" + lines.Text(4) + "' is not COM0 to COM255, no call");
    return false;
  }
  call.comPort = static_cast<uint8_t>(*port);
  // "38400 BAUD,N,8,1": the speed is the number in front.
  const std::optional<int64_t> baud = lines.Raw(5, true);
  if (*port == 0 || (baud && *baud == 0)) {
    TakeLocalCall(lines, call, *port == 0 ? 4 : 5, *port == 0 ? "COM port" : "baud rate");
  } else {
    call.record.SetU16(ExitInfoRecord::kBaudRate, lines.RemoteBaud(5, true));
  }
  if (!lines.TakeName(7, CallerName(lines))) return false;
  call.record.SetStr(ExitInfoRecord::kLocation, 25,
                     lines.Fit(lines.CallerText(9, "city"), 9, "city", 25));
  SetEmulation(call.record, kEmulations[lines.Choice(10, "emulation", 3, 0)]);
  lines.TakeSecurity(11);
  lines.TakeMinutesLeft(12);
  call.record.SetU16(ExitInfoRecord::kScreenLength, 24);  // the file does not say
  return true;
}

}  // namespace moki
