// Waiting for one telnet caller on HOST:PORT: bind, listen, accept the first
// connection and stop listening. The wait ends early when the door is asked
// to end (SIGTERM, SIGINT, SIGHUP).
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial/line.h"
#include "platform/signals.h"

namespace moki {

// The connected socket, or -1 with the reason in error.
int AcceptCaller(const std::string& host, uint16_t port, const EndSignals& signals,
                 LineError& error);

}  // namespace moki
