// End signals a test raises by setting a field, as SIGTERM or SIGHUP would.
#pragma once

#include "platform/signals.h"

namespace moki::testing {

struct FakeEndSignals final : EndSignals {
  bool end = false;
  bool hangup = false;
  bool EndRequested() const override { return end; }
  bool HangupReceived() const override { return hangup; }
};

}  // namespace moki::testing
