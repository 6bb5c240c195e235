// DOOR32.SYS into the session record; see door32_sys.h.
#include "runtime/session/door32_sys.h"

namespace moki {
namespace {

enum CommType { kLocal = 0, kSerial = 1, kTelnet = 2 };

constexpr DropEmulation kEmulations[] = {DropEmulation::kPlain, DropEmulation::kAnsi,
                                         DropEmulation::kAvatar, DropEmulation::kRip,
                                         DropEmulation::kAnsi};

// The line: a local call has none; a serial one is COM1, named by the
// sysop's MOKI_COM1 (the handle is the BBS's own, of no use to us); a telnet
// call is the socket the BBS hands over, for COM1 as well.
bool TakeLine(DropFileLines& lines, DropFileCall& call) {
  const std::optional<int64_t> type = lines.Raw(1);
  if (!type || *type < kLocal || *type > kTelnet) {
    lines.Notice(1, "comm type", "'" + lines.Text(1) + "' is not 0, 1 or 2, no call");
    return false;
  }
  if (*type == kLocal) return true;
  call.comPort = 1;
  call.record.SetU16(ExitInfoRecord::kBaudRate, lines.RemoteBaud(3));
  if (*type == kSerial) return true;
  const std::optional<int64_t> handle = lines.Raw(2);
  if (!handle || *handle < 0 || *handle > (1 << 30)) {
    lines.Notice(2, "socket handle", "'" + lines.Text(2) + "' is no descriptor, no call");
    return false;
  }
  call.socket = static_cast<int>(*handle);
  return true;
}

}  // namespace

bool ReadDoor32Sys(DropFileLines& lines, DropFileCall& call) {
  if (lines.TooShort(6)) return false;
  lines.NoteShort(kDoor32Lines);
  if (!TakeLine(lines, call)) return false;
  if (!lines.TakeName(6, lines.CallerText(6, "real name"))) return false;
  call.record.SetStr(ExitInfoRecord::kHandle, 35,
                     lines.Fit(lines.CallerText(7, "alias"), 7, "alias", 35));
  lines.TakeSecurity(8);
  lines.TakeMinutesLeft(9);
  SetEmulation(call.record, kEmulations[lines.Choice(10, "emulation", 4, 0)]);
  lines.TakeNode(11);
  call.record.SetU16(ExitInfoRecord::kScreenLength, 24);  // the file does not say
  return true;
}

}  // namespace moki
