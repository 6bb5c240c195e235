// EXITINFO.BBS read and write-back.
#include "runtime/session/exit_info.h"

#include "runtime/session/bbs_config.h"
#include "runtime/session/record_file.h"
#include "support/exit_codes.h"
#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {
constexpr uint16_t kModuleId = 0x0061;
}  // namespace

// The system's reason, on standard error after the specified message.
void ExitInfo::TellWhy() {
  notices_.Notice("\xfe " + files_.LastFailure() + "\r\n");
}

void ExitInfo::ReadExitInfo() {
  if (detectedBbs_ != BbsConfig::kRemoteAccess && !flags_.exitInfoWritten) return;
  OpenResult opened =
      files_.Open(exitInfoPath, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) {
    writeOutput_("\xfe Error opening EXITINFO.BBS! (READ)\r\n");
    TellWhy();
    Halt(exit_code::kNoCall);
  }
  if (int err = ReadRecordPrefix(opened.file, record))
    RunError(err, MOKI_HERE, files_.LastFailure());
  if (int err = opened.file.Close()) RunError(err, MOKI_HERE);
  if (record.TimeLeft() == 0) record.SetTimeLeft(1);
  flags_.ansiCaller = record.Attributes1() & 0x08;
  flags_.avatarCaller = record.Attributes2() & 0x02;
  flags_.exitInfoLoaded = true;
}

void ExitInfo::WriteExitInfo() {
  // Never read: no call to hand back.
  if (!flags_.exitInfoLoaded) Halt(exit_code::kNoCall);
  // Opened without creating or truncating: the BBS's file, and any tail it
  // has beyond the record, stay as they are but for the record's bytes.
  OpenResult opened =
      files_.Open(exitInfoPath, Access::kReadWrite, Sharing::kDenyAll, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) {
    PString message = "Error while opening: " + exitInfoPath + " (Write)\r\n" +
                      "Please check this out and run again.\r\n\a\a\a";
    writeOutput_(message);
    // The local screen goes away with the program: tell the sysop for sure.
    if (out_.Bound()) notices_.Notice(message);
    TellWhy();
    Halt(exit_code::kRecordNotWritten);
  }
  record.SetWriteTime(ClockText(clock_.Now(), false, false));
  if (int err = opened.file.Seek(0)) RunError(err, MOKI_HERE);
  if (int err = opened.file.Write(record.bytes.data(), record.bytes.size()))
    RunError(err, MOKI_HERE, files_.LastFailure());
  if (int err = opened.file.Close()) RunError(err, MOKI_HERE);
  flags_.exitInfoWritten = true;
}

}  // namespace moki
