// DOOR.SYS: 52 lines in its full form, 31 in the short form some BBSes
// write. The lines used: 1 COM port ("COM0:" local), 2 baud rate, 4 node,
// 10 caller's name, 11 location, 12 home and 13 data phone, 15 security,
// 16 times on, 17 last call date (MM/DD/YY), 18 seconds and 19 minutes
// left, 20 graphics ("GR" ANSI, "NG" plain), 21 page length; in the full
// form 32 birth date, 36 alias, 38 error-correcting connection and 45 the
// time of the last call (HH:MM).
#pragma once

#include "runtime/session/drop_file_lines.h"

namespace moki {

inline constexpr std::size_t kDoorSysLines = 52;
inline constexpr std::size_t kDoorSysShortLines = 31;

bool ReadDoorSys(DropFileLines& lines, DropFileCall& call);

}  // namespace moki
