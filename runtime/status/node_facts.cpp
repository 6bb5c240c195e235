// The list's facts from the session record and the runtime's own state.
#include "runtime/status/node_facts.h"

#include <algorithm>

#include "support/text.h"

namespace moki {
namespace {

// AVATAR is tested first, so a caller with both flags set is listed as AVATAR.
std::string EmulationName(const SessionFlags& flags) {
  if (flags.avatarCaller) return "AVATAR";
  return flags.ansiCaller ? "ANSI" : "TTY";
}

std::string LineName(const NodeFactSources& from) {
  if (from.flags.localMode) return "local";
  const uint16_t port = from.port.ComPort();
  // ComPort() counts from 0, so port 0 reads COM1; kNoPort is tested first so that it is never
  // numbered.
  return port == FossilPort::kNoPort ? "none" : "COM" + std::to_string(port + 1);
}

}  // namespace

monitor::NodeFacts GatherNodeFacts(const NodeFactSources& from) {
  const ExitInfoRecord& record = from.record;
  monitor::NodeFacts facts;
  facts.node = from.nodeNumber;
  facts.userName = record.UserName();
  facts.minutesLeft = record.TimeLeft();
  // Integer division keeps whole minutes: 1091 ticks give 0, 2200 give 2.
  facts.idleMinutes = from.sessionClock.idleTicks / SessionClock::kTicksPerMinute;
  facts.emulation = EmulationName(from.flags);
  facts.line = LineName(from);
  facts.sysopCall = from.sysopCall.kind;
  facts.pageReason = from.sysopCall.reason;
  return facts;
}

}  // namespace moki
