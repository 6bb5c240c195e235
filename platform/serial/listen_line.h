// Waiting for one telnet caller on HOST:PORT, or on a listening socket handed
// over: bind, listen, accept the first connection and stop listening. The wait is shown to the
// sysop, and ends early when the door is asked to end (SIGTERM, SIGINT, SIGHUP) or the sysop gives
// it up with a key.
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

// The same on a socket that already listens (handed over as fd:N by a
// program that chose the address): one caller is taken and the socket
// closed, so no second caller waits unanswered in its backlog.
int AcceptCallerOn(int listener, const EndSignals& signals, LineError& error,
                   CallerWait* wait = nullptr, std::string_view shown = {});

// True for a socket in the listening state.
bool ListeningSocket(int fd);

}  // namespace moki
