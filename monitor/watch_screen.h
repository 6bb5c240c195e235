// moki-monitor N: the door's local screen, status line and all, drawn live
// on the sysop's terminal, and the terminal's keys sent to the door as the
// local keyboard's. Ctrl-] detaches; the door runs on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/environment.h"

namespace moki {

// The key that detaches, as telnet has it.
constexpr uint8_t kDetachKey = 0x1D;  // Ctrl-]

// Watches the door at Path until detached or the door ends; the exit code.
int WatchDoor(const std::string& path, uint8_t node, bool readOnly, const Environment& env);

}  // namespace moki
