// DOOR32.SYS, the drop file of today's telnet BBSes: eleven lines, namely
// comm type (0 local, 1 serial, 2 telnet socket), comm or socket handle,
// baud rate, BBS name, user number, real name, alias, security level,
// minutes left, emulation (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MaxGraphics)
// and node number. A local call (comm type 0) is a Linux BBS's, on its own
// pty; a BBS that shares no socket writes -1 as the handle.
#pragma once

#include "runtime/session/drop_file_lines.h"

namespace moki {

inline constexpr std::size_t kDoor32Lines = 11;

// Fills the call from the file's lines; false (with a notice) when they do
// not describe a call the door can take.
bool ReadDoor32Sys(DropFileLines& lines, DropFileCall& call);

}  // namespace moki
