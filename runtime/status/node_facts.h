// The node's facts as the list of running doors shows them: who is on, how
// long they have and have been idle, how they are connected.
#pragma once

#include <cstdint>

#include "runtime/serial/fossil.h"
#include "runtime/status/session_clock.h"
#include "support/bbs_records.h"
#include "support/node_facts.h"
#include "support/session_flags.h"

namespace moki {

// Where the facts are read, at the moment of asking.
struct NodeFactSources {
  const SessionFlags& flags;
  const FossilPort& port;
  const ExitInfoRecord& record;
  const uint8_t& nodeNumber;
  const SessionClock& sessionClock;
  const monitor::SysopCallNow& sysopCall;
};

monitor::NodeFacts GatherNodeFacts(const NodeFactSources& from);

}  // namespace moki
