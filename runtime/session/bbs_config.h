// Finding the BBS: Config.RA through the current directory or the RA
// variable, the system directory, Config.RA and Modem.RA read into their
// records, the version check, and the messages when no usable BBS is there.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/environment.h"
#include "platform/files.h"
#include "runtime/services/bbs_setup.h"
#include "runtime/session/kit.h"
#include "support/bbs_records.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

class BbsConfig {
 public:
  static constexpr uint8_t kRemoteAccess = 0;
  static constexpr uint8_t kRegisteredType = 1;
  static constexpr uint8_t kNone = 2;
  static constexpr uint16_t kMinimumVersion = 512;

  // The kit gives the start directory and the table of BBS types; the
  // path of EXITINFO.BBS follows the system directory found here.
  BbsConfig(FileSystem& files, Environment& env, Kit& kit, SessionFlags& flags,
            PString& exitInfoPath, SysopMessage sysopMessage)
      : files_(files),
        env_(env),
        kit_(kit),
        flags_(flags),
        exitInfoPath_(exitInfoPath),
        sysopMessage_(std::move(sysopMessage)) {}

  uint8_t detectedBbs = kNone;  // DetectedBbs
  PString systemDirectory;      // SystemDirectory
  ConfigRecord configRecord;
  ModemRecord modemRecord;

  void DetectBbs();
  bool FindBbsFile(std::string_view fileName, std::string_view variableName);
  // Opens one of the BBS's files for reading, denying other writers: from
  // the start directory, else from the system directory.
  OpenResult OpenBbsFile(std::string_view name);

 private:
  void LoadConfiguration();
  bool ReadConfigFile();
  void ReadModemFile();
  FileSystem& files_;
  Environment& env_;
  Kit& kit_;
  SessionFlags& flags_;
  PString& exitInfoPath_;
  SysopMessage sysopMessage_;
};

}  // namespace moki
