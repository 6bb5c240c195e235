// DORINFO1.DEF, USERON.BBS and opening the caller's port.
#include "runtime/session/drop_files.h"

#include <charconv>

#include "platform/serial/line_setting.h"
#include "platform/text_file.h"
#include "runtime/session/record_file.h"
#include "support/program_end.h"

namespace moki {
namespace {
constexpr uint16_t kModuleId = 0x0063;
constexpr std::size_t kDorInfoLineWidth = 80;
constexpr int kLinePorts = 8;  // MOKI_COM1 .. MOKI_COM8
}  // namespace

std::optional<uint8_t> ReadNodeSetting(const Environment& env, const SysopMessage& tell) {
  const std::optional<std::string> text = env.Get(kNodeVariable);
  if (!text) return std::nullopt;
  uint32_t node = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, node);
  if (error == std::errc{} && at == end && node >= 1 && node <= 255)
    return static_cast<uint8_t>(node);
  tell("\xfe " + std::string(kNodeVariable) + "=" + *text +
       " is not a node number from 1 to 255, not used\r\n");
  return std::nullopt;
}

void DropFiles::ReadDorInfo() {
  const PString& dir =
      places_.config.MultiLine() ? places_.startDirectory : places_.systemDirectory;
  OpenResult opened = files_.Open(dir + "DorInfo1.Def", Access::kRead, Sharing::kDenyWrite,
                                  Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return;
  TextFileReader reader(opened.file);
  // The port is the digit after "COM" on the fourth line; a line too short
  // or without a digit there leaves the number as it was.
  PString line;
  for (int i = 0; i < 4; ++i) {
    bool atEnd = false;
    if (int err = reader.ReadLine(&line, &atEnd, kDorInfoLineWidth)) RunError(err, MOKI_HERE);
    if (atEnd) break;
    if (i == 3 && line.size() >= 4 && line[3] >= '0' && line[3] <= '9')
      dorInfoComPort = static_cast<uint8_t>(line[3] - '0');
  }
  opened.file.Close();
}

void DropFiles::ReadUserOn() {
  OpenResult opened = files_.Open(places_.systemDirectory + "UserOn.BBS", Access::kRead,
                                  Sharing::kDenyNone, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return;
  const PString userName = callerRecord_.UserName();
  UserOnRecord entry;
  for (int32_t index = 0;; ++index) {
    std::size_t got = 0;
    if (int err = opened.file.Read(entry.bytes.data(), entry.bytes.size(), &got))
      RunError(err, MOKI_HERE);
    if (got < entry.bytes.size()) break;  // a torn last record is no caller's
    if (entry.Name() == userName) {
      userOnRecord = entry;
      nodeNumber = entry.Line();
      userOnIndex = index;
      userOnFound = true;
    }
  }
  opened.file.Close();
}

void DropFiles::ReadDropFiles() {
  ReadDorInfo();
  ReadUserOn();
  nodeNumber = ReadNodeSetting(env_, sysopMessage_).value_or(nodeNumber);
}

void DropFiles::WriteUserOn() {
  // Without this caller's record there is nothing of ours to write back;
  // writing record 0 would overwrite another node's caller.
  if (!userOnFound) return;
  const ExitInfoRecord& rec = callerRecord_;
  userOnRecord.SetStr(UserOnRecord::kName, 35, rec.UserName());
  userOnRecord.SetStr(UserOnRecord::kHandle, 35, rec.Handle());
  userOnRecord.SetStr(UserOnRecord::kCity, 25, rec.Location());
  OpenResult opened = files_.Open(places_.systemDirectory + "UserOn.BBS", Access::kReadWrite,
                                  Sharing::kDenyNone, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return;
  const uint64_t at = static_cast<uint64_t>(userOnIndex) * UserOnRecord::kSize;
  if (int err = opened.file.Seek(at)) RunError(err, MOKI_HERE);
  if (int err = opened.file.Write(userOnRecord.bytes.data(), userOnRecord.bytes.size()))
    RunError(err, MOKI_HERE);
  opened.file.Close();
}

// A sysop who set up a caller's line and then sees no caller on it is told
// why: the BBS started a local call. The port of DORINFO1.DEF is looked at,
// or every port when it names none.
void DropFiles::TellUnusedLine() {
  if (unusedLineTold_) return;
  unusedLineTold_ = true;
  const int first = dorInfoComPort > 0 ? dorInfoComPort : 1;
  const int last = dorInfoComPort > 0 ? dorInfoComPort : kLinePorts;
  for (int port = first; port <= last; ++port) {
    if (std::optional<SysopLine> sysop = SysopLineFor(env_, static_cast<uint32_t>(port - 1))) {
      notices_.Notice("\xfe " + sysop->variable + "=" + sysop->text +
                      " is not used: EXITINFO.BBS says this is a local call "
                      "(baud rate 0)\r\n");
      return;
    }
  }
}

void DropFiles::OpenRemotePort(bool again) {
  if (flags_.localMode) TellUnusedLine();
  if (flags_.localMode || callerRecord_.UserName().empty()) return;
  port_.SetComPort(static_cast<uint16_t>(dorInfoComPort - 1));
  auto notice = [this](std::string_view text) { sysopMessage_(text); };
  if (again) {
    port_.FossilReopen(notice);
  } else {
    port_.FossilInit(notice);
  }
}

}  // namespace moki
