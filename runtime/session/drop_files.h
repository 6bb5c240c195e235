// DORINFO1.DEF (which COM port the caller is on) and USERON.BBS (this
// caller's who's-online record and so the node number), and opening the port.
#pragma once

#include <cstdint>

#include "runtime/session/bbs_records.h"
#include "support/pstring.h"

namespace moki {

class Runtime;

class DropFiles {
 public:
  explicit DropFiles(Runtime& rt) : rt_(rt) {}

  uint8_t dorInfoComPort = 0;  // DorInfoComPort, 1 for COM1
  uint8_t nodeNumber = 1;      // NodeNumber
  UserOnRecord userOnRecord;
  int32_t userOnIndex = 0;  // UserOnIndex, 0-based
  bool userOnFound = false;
  // The drop file of another BBS the call was read from; empty on RemoteAccess.
  PString dropFilePath;

  void ReadDropFiles();
  void WriteUserOn();
  // Again after a program ran (again): a line gone with its caller is a
  // lost carrier, not a driver that no longer answers.
  void OpenRemotePort(bool again = false);

 private:
  void ReadDorInfo();
  void ReadUserOn();
  void TellUnusedLine();
  bool unusedLineTold_ = false;
  Runtime& rt_;
};

}  // namespace moki
