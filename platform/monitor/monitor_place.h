// Where the doors' node sockets live: MOKI_MONITOR_DIR, else
// $XDG_RUNTIME_DIR/moki, else /tmp/moki-<uid>. The door creates the
// directory mode 0700 when it is missing and refuses one that another user
// owns or that others may write to, since whoever controls it could put a
// socket of their own in a door's place.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/environment.h"

namespace moki {

// MOKI_MONITOR=off: no socket at all.
bool MonitorTurnedOff(const Environment& env);

std::string MonitorDirectory(const Environment& env);

std::string NodeSocketPath(const std::string& directory, uint8_t node);

// Makes sure the directory exists and is safe to publish in. Empty when it
// is, else why not; Group is the directory's group, whose members may watch.
std::string PrepareMonitorDirectory(const std::string& directory, gid_t* group);

// For moki-monitor, which sends the sysop's keys to whatever listens there:
// empty when the directory may be trusted, else why not. Others may never
// write to it; unless the sysop named it (MOKI_MONITOR_DIR, which may be a
// BBS user's), it must be the sysop's own or root's. A missing directory is
// fine: no door runs.
std::string CheckWatchedDirectory(const Environment& env, const std::string& directory);

}  // namespace moki
