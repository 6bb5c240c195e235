// Finding the BBS: Config.RA through the current directory or the RA
// variable, the system directory, Config.RA and Modem.RA read into their
// records, the version check, and the messages when no usable BBS is there.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "runtime/session/bbs_records.h"
#include "support/pstring.h"

namespace moki {

class Runtime;

class BbsConfig {
 public:
  static constexpr uint8_t kRemoteAccess = 0;
  static constexpr uint8_t kRegisteredType = 1;
  static constexpr uint8_t kNone = 2;
  static constexpr uint16_t kMinimumVersion = 512;

  explicit BbsConfig(Runtime& rt) : rt_(rt) {}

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
  Runtime& rt_;
};

}  // namespace moki
