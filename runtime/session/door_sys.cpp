// DOOR.SYS into the session record; see door_sys.h.
#include "runtime/session/door_sys.h"

#include "support/text.h"

namespace moki {
namespace {

// Graphics mode: "GR" is ANSI; "NG" and "7E" (a 7-bit caller) are plain.
DropEmulation GraphicsMode(DropFileLines& lines) {
  const PString mode = UpCaseText(StripBlanks(lines.Text(20)));
  if (mode == "GR") return DropEmulation::kAnsi;
  if (mode == "RIP") return DropEmulation::kRip;
  if (mode != "NG" && mode != "7E" && lines.Count() >= 20)
    lines.Notice(20, "graphics mode", "'" + mode + "' is not GR, NG or 7E, taking NG");
  return DropEmulation::kPlain;
}

// Minutes left, or the seconds left when that line is no use.
void TakeTimeLeft(DropFileLines& lines, DropFileCall& call) {
  const std::optional<int64_t> minutes = lines.Raw(19);
  const std::optional<int64_t> seconds = lines.Raw(18);
  if (!minutes && seconds && *seconds > 0 && *seconds / 60 <= 32767) {
    call.record.SetTimeLeft(static_cast<uint16_t>(*seconds / 60 > 0 ? *seconds / 60 : 1));
    return;
  }
  lines.TakeMinutesLeft(19);
}

void TakeText(DropFileLines& lines, DropFileCall& call, int n, std::string_view what,
              std::size_t at, std::size_t width) {
  call.record.SetStr(at, width, lines.Fit(lines.CallerText(n, what), n, what, width));
}

// Up to `most` digits at the front of Text, taken off it; empty for none.
std::string_view Digits(std::string_view& text, std::size_t most) {
  std::size_t n = 0;
  while (n < text.size() && n < most && text[n] >= '0' && text[n] <= '9') ++n;
  const std::string_view digits = text.substr(0, n);
  text.remove_prefix(n);
  return digits;
}

// MM/DD/YY, with "-" for "/" or a four-digit year as some BBSes write it,
// as the record's MM-DD-YY; nullopt for anything else.
std::optional<PString> RecordDate(std::string_view text) {
  PString date;
  for (int part = 0; part < 3; ++part) {
    std::string_view digits = Digits(text, part < 2 ? 2 : 4);
    if (digits.empty() || (part == 2 && digits.size() != 2 && digits.size() != 4)) return {};
    if (digits.size() == 4) digits.remove_prefix(2);
    date += PadLeft(digits, 2, '0');
    if (part == 2) break;
    if (text.empty() || (text[0] != '/' && text[0] != '-')) return {};
    text.remove_prefix(1);
    date += '-';
  }
  if (!text.empty()) return {};
  return date;
}

// A date line into a date field; a missing line leaves the field empty.
void TakeDate(DropFileLines& lines, DropFileCall& call, int n, std::string_view what,
              std::size_t at) {
  const PString text = StripBlanks(lines.Text(n));
  if (text.empty()) return;
  const std::optional<PString> date = RecordDate(text);
  if (!date) {
    lines.Notice(n, what, "'" + text + "' is not a date MM/DD/YY, left empty");
    return;
  }
  call.record.SetStr(at, 8, *date);
}

// HH:MM, as the record keeps a time of day; anything else leaves it empty.
void TakeTime(DropFileLines& lines, DropFileCall& call, int n, std::string_view what,
              std::size_t at) {
  const PString text = StripBlanks(lines.Text(n));
  if (text.empty()) return;
  std::string_view rest = text;
  const std::string_view hours = Digits(rest, 2);
  const bool colon = !rest.empty() && rest[0] == ':';
  if (colon) rest.remove_prefix(1);
  const std::string_view minutes = Digits(rest, 2);
  if (hours.size() != 2 || !colon || minutes.size() != 2 || !rest.empty()) {
    lines.Notice(n, what, "'" + text + "' is not a time HH:MM, left empty");
    return;
  }
  call.record.SetStr(at, 5, text);
}

}  // namespace

bool ReadDoorSys(DropFileLines& lines, DropFileCall& call) {
  if (lines.TooShort(10)) return false;
  if (lines.Count() != kDoorSysShortLines) lines.NoteShort(kDoorSysLines);
  const std::optional<int> port = ParseComPort(lines.Text(1));
  if (!port) {
    lines.Notice(1, "COM port", "'" + lines.Text(1) + "' is not COM0: to COM255:, no call");
    return false;
  }
  call.comPort = static_cast<uint8_t>(*port);
  const std::optional<int64_t> baud = lines.Raw(2);
  if (*port == 0 || (baud && *baud == 0)) {
    TakeLocalCall(lines, call, *port == 0 ? 1 : 2, *port == 0 ? "COM port" : "baud rate");
  } else {
    call.record.SetU16(ExitInfoRecord::kBaudRate, lines.RemoteBaud(2));
  }
  lines.TakeNode(4);
  if (!lines.TakeName(10, lines.CallerText(10, "caller's name"))) return false;
  TakeText(lines, call, 11, "location", ExitInfoRecord::kLocation, 25);
  TakeText(lines, call, 12, "home phone", ExitInfoRecord::kVoicePhone, 15);
  TakeText(lines, call, 13, "data phone", ExitInfoRecord::kDataPhone, 15);
  lines.TakeSecurity(15);
  call.record.SetS32(ExitInfoRecord::kTimesCalled,
                     static_cast<int32_t>(lines.Number(16, "times on", 0, INT32_MAX, 0)));
  TakeDate(lines, call, 17, "last call date", ExitInfoRecord::kLastCallDate);
  TakeTimeLeft(lines, call);
  SetEmulation(call.record, GraphicsMode(lines));
  int64_t length = lines.Number(21, "page length", 0, 255, 24);
  call.record.SetU16(ExitInfoRecord::kScreenLength, static_cast<uint16_t>(length ? length : 24));
  TakeDate(lines, call, 32, "birth date", ExitInfoRecord::kBirthDate);
  TakeText(lines, call, 36, "alias", ExitInfoRecord::kHandle, 35);
  const PString errorFree = UpCaseText(StripBlanks(lines.Text(38)));
  call.record.SetU8(ExitInfoRecord::kErrorFreeConnect, errorFree == "Y" ? 1 : 0);
  TakeTime(lines, call, 45, "last call time", ExitInfoRecord::kLastCallTime);
  return true;
}

}  // namespace moki
