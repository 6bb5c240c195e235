// The sysop's function-key macros: Alt-F1 to Alt-F10 run the ten macros of
// the BBS's configuration. A macro is a display file ("#" and its name) for
// the caller, or a command line for another program; empty, or "?" first,
// it does nothing.
#pragma once

#include <cstdint>

namespace moki {

class Runtime;

namespace scan {
inline constexpr uint8_t kAltF1 = 104;  // to Alt-F10 at 113
}

inline constexpr uint8_t kFunctionKeyMacroCount = 10;

// Runs macro Number, 1 to 10.
void RunFunctionKeyMacro(Runtime& rt, uint8_t number);

}  // namespace moki
