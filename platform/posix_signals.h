// SIGTERM, SIGINT and SIGHUP as flags for the next poll. With the caller on
// standard input and output, SIGHUP is the caller hanging up instead.
#pragma once

#include "platform/signals.h"

namespace moki {

class PosixEndSignals final : public EndSignals {
 public:
  // Installs the handlers; hangupIsCaller makes SIGHUP a hang-up.
  explicit PosixEndSignals(bool hangupIsCaller);
  bool EndRequested() const override;
  bool HangupReceived() const override;
};

}  // namespace moki
