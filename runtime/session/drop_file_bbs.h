// The BBS types a door can register besides RemoteAccess: BBSes that write
// DOOR32.SYS, DOOR.SYS or only a DORINFO1.DEF. Each is found in the node's
// start directory, or at the path of a drop file the BBS put on the door's
// command line; its detect function fills the session record from it, and
// its write-back leaves the drop file alone, as those BBSes expect nothing
// back.
#pragma once

#include <optional>
#include <string_view>

#include "support/pstring.h"

namespace moki {

class Runtime;

enum class DropFormat { kDoor32Sys, kDoorSys, kDorInfo };

// The format a drop file's name says (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF in
// any case, any directory).
std::optional<DropFormat> DropFormatOfName(std::string_view path);

// Adds the three types to the runtime's BbsTypes after those already
// there. dropFile is the path the BBS gave, or empty to look in the start
// directory.
void RegisterDropFileTypes(Runtime& rt, std::string_view dropFile);

}  // namespace moki
