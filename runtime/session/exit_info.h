// EXITINFO.BBS: read at session start, written back at every end so the BBS
// continues the call with the door's changes. The record is carried whole:
// bytes no field names, and a longer file's tail, survive the write-back.
#pragma once

#include "runtime/session/bbs_records.h"
#include "support/pstring.h"

namespace moki {

class Runtime;

class ExitInfo {
 public:
  explicit ExitInfo(Runtime& rt) : rt_(rt) {}

  ExitInfoRecord record;
  PString exitInfoPath;  // ExitInfoPath

  void ReadExitInfo();
  void WriteExitInfo();

 private:
  void TellWhy();
  Runtime& rt_;
};

}  // namespace moki
