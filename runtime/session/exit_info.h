// EXITINFO.BBS: read at session start, written back at every end so the BBS
// continues the call with the door's changes. The record is carried whole:
// bytes no field names, and a longer file's tail, survive the write-back.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/notices.h"
#include "runtime/screen/output_channel.h"
#include "support/bbs_records.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

// The door's standard output: the channel once bound, else the console.
using DoorOutput = std::function<void(std::string_view)>;

class ExitInfo {
 public:
  // detectedBbs is the BBS the session found (BbsConfig's), read live.
  ExitInfo(FileSystem& files, Clock& clock, NoticeSink& notices, SessionFlags& flags,
           const uint8_t& detectedBbs, const OutputChannel& out, DoorOutput writeOutput)
      : files_(files),
        clock_(clock),
        notices_(notices),
        flags_(flags),
        detectedBbs_(detectedBbs),
        out_(out),
        writeOutput_(std::move(writeOutput)) {}

  ExitInfoRecord record;
  PString exitInfoPath;  // ExitInfoPath

  void ReadExitInfo();
  void WriteExitInfo();

 private:
  void TellWhy();
  FileSystem& files_;
  Clock& clock_;
  NoticeSink& notices_;
  SessionFlags& flags_;
  const uint8_t& detectedBbs_;
  const OutputChannel& out_;
  DoorOutput writeOutput_;
};

}  // namespace moki
