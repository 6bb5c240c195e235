// The BBS types a door can register besides RemoteAccess: BBSes that write
// DOOR32.SYS, DOOR.SYS or only a DORINFO1.DEF. Each is found in the node's
// start directory, or at the path of a drop file the BBS put on the door's
// command line; its detect function fills the session record from it, and
// its write-back leaves the drop file alone, as those BBSes expect nothing
// back.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "platform/environment.h"
#include "platform/files.h"
#include "runtime/serial/fossil.h"
#include "runtime/services/bbs_setup.h"
#include "runtime/session/drop_files.h"
#include "runtime/session/kit.h"
#include "support/bbs_records.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

enum class DropFormat { kDoor32Sys, kDoorSys, kDorInfo };

// The format a drop file's name says (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF in
// any case, any directory).
std::optional<DropFormat> DropFormatOfName(std::string_view path);

// What a drop file's call is read with and put into.
struct DropFileCallPlaces {
  FileSystem& files;
  const Environment& env;
  ExitInfoRecord& callerRecord;  // the session's EXITINFO record
  DropFiles& drop;               // the node, the port and the drop file's path
  SessionFlags& flags;
  FossilPort& port;  // takes the BBS's socket
  SysopMessage tellSysop;
};

class DropFileTypes {
 public:
  DropFileTypes(Kit& kit, DropFileCallPlaces places) : kit_(kit), places_(std::move(places)) {}

  // Adds the three types to the kit's BbsTypes after those already there.
  // dropFile is the path the BBS gave, or empty to look in the start
  // directory.
  void RegisterDropFileTypes(std::string_view dropFile);

 private:
  Kit& kit_;
  DropFileCallPlaces places_;
};

}  // namespace moki
