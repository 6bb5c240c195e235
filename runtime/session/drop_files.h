// DORINFO1.DEF (which COM port the caller is on) and USERON.BBS (this
// caller's who's-online record and so the node number), and opening the port.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/notices.h"
#include "runtime/serial/fossil.h"
#include "runtime/services/bbs_setup.h"
#include "support/bbs_records.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

// The node the sysop gives (MOKI_NODE, from -N), first of every source of
// the node number; nullopt when unset, or, with a word to the sysop, when it
// is no node number.
inline constexpr char kNodeVariable[] = "MOKI_NODE";
std::optional<uint8_t> ReadNodeSetting(const Environment& env, const SysopMessage& tell);

// Where the BBS's files are, as the session start found them.
struct DropFilePlaces {
  const ConfigRecord& config;
  const PString& systemDirectory;
  const PString& startDirectory;
};

class DropFiles {
 public:
  // callerRecord is the session's EXITINFO record.
  DropFiles(DropFilePlaces places, FileSystem& files, Environment& env, NoticeSink& notices,
            const SessionFlags& flags, const ExitInfoRecord& callerRecord, FossilPort& port,
            SysopMessage sysopMessage)
      : places_(places),
        files_(files),
        env_(env),
        notices_(notices),
        flags_(flags),
        callerRecord_(callerRecord),
        port_(port),
        sysopMessage_(std::move(sysopMessage)) {}

  uint8_t dorInfoComPort = 0;  // DorInfoComPort, 1 for COM1
  uint8_t nodeNumber = 1;      // NodeNumber
  UserOnRecord userOnRecord;
  int32_t userOnIndex = 0;  // UserOnIndex, 0-based
  bool userOnFound = false;
  // The drop file of another BBS the call was read from; empty on RemoteAccess.
  PString dropFilePath;
  // The drop file the door was given to read; empty when it looks for one.
  PString dropFileGiven;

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
  DropFilePlaces places_;
  FileSystem& files_;
  Environment& env_;
  NoticeSink& notices_;
  const SessionFlags& flags_;
  const ExitInfoRecord& callerRecord_;
  FossilPort& port_;
  SysopMessage sysopMessage_;
};

}  // namespace moki
