// The node's facts as the list of running doors shows them: who is on, how
// long they have and have been idle, how they are connected.
#pragma once

#include "support/node_facts.h"

namespace moki {

class Runtime;

monitor::NodeFacts GatherNodeFacts(const Runtime& rt);

}  // namespace moki
