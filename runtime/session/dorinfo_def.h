// DORINFO1.DEF standing alone, without the RemoteAccess files around it:
// 13 lines, namely BBS name, sysop's first and last name, COM port ("COM0"
// local), "38400 BAUD,N,8,1", networked, caller's first and last name,
// city, graphics (0 ASCII, 1 IBM characters, 2 ANSI colour, 3 RIP), security
// level, minutes left and the FOSSIL flag. COM0 or 0 baud is a Linux BBS's
// local call, on its own pty.
#pragma once

#include "runtime/session/drop_file_lines.h"

namespace moki {

inline constexpr std::size_t kDorInfoLines = 13;

bool ReadDorInfoDef(DropFileLines& lines, DropFileCall& call);

}  // namespace moki
