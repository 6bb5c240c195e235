// DOOR32.SYS into the session record; see door32_sys.h.
#include "runtime/session/door32_sys.h"

#include "support/text.h"

namespace moki {
namespace {

enum CommType { kLocal = 0, kSerial = 1, kTelnet = 2 };

constexpr DropEmulation kEmulations[] = {DropEmulation::kPlain, DropEmulation::kAnsi,
                                         DropEmulation::kAvatar, DropEmulation::kRip,
                                         DropEmulation::kAnsi};

// Synchronet hands over one end of a loopback pair of its own, telnet
// already taken off the caller's bytes and IAC escaped by itself on the
// way out: the door speaks none on it.
bool SpeaksNoTelnet(const PString& bbsName) {
  return UpCaseText(StripBlanks(bbsName)).starts_with("SYNCHRONET");
}

// The line, COM1 in every case. A local call comes from a Linux BBS that
// runs the door on a pty of its own: the caller is on standard input and
// output. A serial one is named by the sysop's MOKI_COM1 (the handle is the
// BBS's own, of no use to us). A telnet call is the socket the BBS hands
// over; a handle that is none (ENiGMA's -1: it shares no socket) leaves the
// line to the sysop, and is only told when the sysop gives none.
bool TakeLine(DropFileLines& lines, DropFileCall& call) {
  const std::optional<int64_t> type = lines.Raw(1);
  if (!type || *type < kLocal || *type > kTelnet) {
    lines.Notice(1, "comm type", "'" + lines.Text(1) + "' is not 0, 1 or 2, no call");
    return false;
  }
  if (*type == kLocal) {
    TakeLocalCall(lines, call, 1, "comm type");
    return true;
  }
  call.comPort = 1;
  call.record.SetU16(ExitInfoRecord::kBaudRate, lines.RemoteBaud(3));
  if (*type == kSerial) return true;
  const std::optional<int64_t> handle = lines.Raw(2);
  if (!handle || *handle < 0 || *handle > (1 << 30)) {
    const std::string said = handle && *handle == -1 ? "-1, the BBS hands over no socket"
                                                     : "'" + lines.Text(2) + "' is no descriptor";
    call.line = BbsLine{.why = lines.Where(2, "socket handle") + ": " + said};
    return true;
  }
  call.line = BbsLine{.kind = BbsLine::Kind::kSocket,
                      .descriptor = static_cast<int>(*handle),
                      .telnet = !SpeaksNoTelnet(lines.Text(4)),
                      .why = lines.Where(2, "socket handle")};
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
