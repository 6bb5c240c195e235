// Alt-J: a shell for the sysop on their own terminal in the middle of the
// call. The caller is told before and after; the sysop's screen comes back
// as it was, status line included.
#pragma once

namespace moki {

class Runtime;

void ShellHotKey(Runtime& rt);

}  // namespace moki
