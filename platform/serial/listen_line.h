// Waiting for one telnet caller on HOST:PORT: bind, listen, accept the first
// connection and stop listening. The wait is shown to the sysop, and ends
// early when the door is asked to end (SIGTERM, SIGINT, SIGHUP) or the sysop
// gives it up with a key.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fossil_driver.h"
#include "platform/serial/line.h"
#include "platform/signals.h"

namespace moki {

// The connected socket, or -1 with the reason in error. Wait may be null;
// Shown names the line for it.
int AcceptCaller(const std::string& host, uint16_t port, const EndSignals& signals,
                 LineError& error, CallerWait* wait = nullptr, std::string_view shown = {});

}  // namespace moki
