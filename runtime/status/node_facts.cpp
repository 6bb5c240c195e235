// The list's facts from the session record and the runtime's own state.
#include "runtime/status/node_facts.h"

#include <algorithm>

#include "runtime/runtime.h"
#include "support/text.h"

namespace moki {
namespace {

std::string EmulationName(const SessionFlags& flags) {
  if (flags.avatarCaller) return "AVATAR";
  return flags.ansiCaller ? "ANSI" : "TTY";
}

std::string LineName(const Runtime& rt) {
  if (rt.flags.localMode) return "local";
  const uint16_t port = rt.port.ComPort();
  return port == FossilPort::kNoPort ? "none" : "COM" + std::to_string(port + 1);
}

}  // namespace

monitor::NodeFacts GatherNodeFacts(const Runtime& rt) {
  const ExitInfoRecord& record = rt.exitInfo.record;
  monitor::NodeFacts facts;
  facts.node = rt.drop.nodeNumber;
  facts.userName = record.UserName();
  facts.minutesLeft = record.TimeLeft();
  facts.idleMinutes = rt.sessionClock.idleTicks / SessionClock::kTicksPerMinute;
  facts.emulation = EmulationName(rt.flags);
  facts.line = LineName(rt);
  return facts;
}

}  // namespace moki
