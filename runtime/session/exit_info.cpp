// EXITINFO.BBS read and write-back.
#include "runtime/session/exit_info.h"

#include "runtime/runtime.h"
#include "runtime/session/record_file.h"
#include "support/text.h"

namespace moki {
namespace {
constexpr uint16_t kModuleId = 0x0061;
}  // namespace

// The system's reason, on standard error after the specified message.
void ExitInfo::TellWhy() {
  rt_.platform.notices.Notice("\xfe " + rt_.platform.files.LastFailure() + "\r\n");
}

void ExitInfo::ReadExitInfo() {
  if (rt_.config.detectedBbs != BbsConfig::kRemoteAccess && !rt_.flags.exitInfoWritten) return;
  OpenResult opened = rt_.platform.files.Open(exitInfoPath, Access::kRead, Sharing::kDenyWrite,
                                              Disposition::kOpenExisting);
  if (opened.error != dos::kOk) {
    rt_.WriteOutput("\xfe Error opening EXITINFO.BBS! (READ)\r\n");
    TellWhy();
    Halt(0);
  }
  if (int err = ReadRecordPrefix(opened.file, record))
    RunError(err, MOKI_HERE, rt_.platform.files.LastFailure());
  if (int err = opened.file.Close()) RunError(err, MOKI_HERE);
  if (record.TimeLeft() == 0) record.SetTimeLeft(1);
  rt_.flags.ansiCaller = record.Attributes1() & 0x08;
  rt_.flags.avatarCaller = record.Attributes2() & 0x02;
  rt_.flags.exitInfoLoaded = true;
}

void ExitInfo::WriteExitInfo() {
  if (!rt_.flags.exitInfoLoaded) Halt(0);
  // Opened without creating or truncating: the BBS's file, and any tail it
  // has beyond the record, stay as they are but for the record's bytes.
  OpenResult opened = rt_.platform.files.Open(exitInfoPath, Access::kReadWrite, Sharing::kDenyAll,
                                              Disposition::kOpenExisting);
  if (opened.error != dos::kOk) {
    PString message = "Error while opening: " + exitInfoPath + " (Write)\r\n" +
                      "Please check this out and run again.\r\n\a\a\a";
    rt_.WriteOutput(message);
    // The local screen goes away with the program: tell the sysop for sure.
    if (rt_.out.Bound()) rt_.platform.notices.Notice(message);
    TellWhy();
    Halt(0);
  }
  record.SetWriteTime(ClockText(rt_.platform.clock.Now(), false, false));
  if (int err = opened.file.Seek(0)) RunError(err, MOKI_HERE);
  if (int err = opened.file.Write(record.bytes.data(), record.bytes.size()))
    RunError(err, MOKI_HERE, rt_.platform.files.LastFailure());
  if (int err = opened.file.Close()) RunError(err, MOKI_HERE);
  rt_.flags.exitInfoWritten = true;
}

}  // namespace moki
