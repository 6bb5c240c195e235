// Connecting to a socket the BBS listens on for its door (connect:HOST:PORT).
// A BBS may start listening a moment after it started the door, so a refused
// connection is tried again, a bounded number of times; an address that
// cannot be reached fails at once, and one that does not answer fails after
// a few seconds. The wait ends early when the door is asked to end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/serial/line.h"
#include "platform/signals.h"

namespace moki {

struct ConnectRetry {
  int attempts = 20;
  int pauseMs = 100;    // between two refused attempts
  int answerMs = 5000;  // for one attempt to be answered at all
};

// Sleeps between attempts; tests pass their own.
using ConnectPause = std::function<void(int milliseconds)>;

// The connected socket, or -1 with the reason in error.
int ConnectToBbs(const std::string& host, uint16_t port, const EndSignals& signals,
                 LineError& error, const ConnectRetry& retry = {}, const ConnectPause& pause = {});

}  // namespace moki
