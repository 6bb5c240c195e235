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
  if (*port != 0) call.record.SetU16(ExitInfoRecord::kBaudRate, lines.RemoteBaud(2));
  lines.TakeNode(4);
  if (!lines.TakeName(10, lines.CallerText(10, "caller's name"))) return false;
  TakeText(lines, call, 11, "location", ExitInfoRecord::kLocation, 25);
  TakeText(lines, call, 12, "home phone", ExitInfoRecord::kVoicePhone, 15);
  TakeText(lines, call, 13, "data phone", ExitInfoRecord::kDataPhone, 15);
  lines.TakeSecurity(15);
  call.record.SetS32(ExitInfoRecord::kTimesCalled,
                     static_cast<int32_t>(lines.Number(16, "times on", 0, INT32_MAX, 0)));
  TakeTimeLeft(lines, call);
  SetEmulation(call.record, GraphicsMode(lines));
  int64_t length = lines.Number(21, "page length", 0, 255, 24);
  call.record.SetU16(ExitInfoRecord::kScreenLength, static_cast<uint16_t>(length ? length : 24));
  TakeText(lines, call, 36, "alias", ExitInfoRecord::kHandle, 35);
  const PString errorFree = UpCaseText(StripBlanks(lines.Text(38)));
  call.record.SetU8(ExitInfoRecord::kErrorFreeConnect, errorFree == "Y" ? 1 : 0);
  return true;
}

}  // namespace moki
