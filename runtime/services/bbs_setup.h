// What the BBS's services read of this node: its configuration, where its
// files are and the node's number. The session start fills these in; the
// services only read them, through references, so they see the values of
// the moment.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "support/bbs_records.h"
#include "support/pstring.h"

namespace moki {

struct BbsSetup {
  const ConfigRecord& config;
  const PString& systemDirectory;
  const PString& startDirectory;
  const uint8_t& nodeNumber;
};

// Text for the sysop alone (the local screen and the notice sink).
using SysopMessage = std::function<void(std::string_view)>;

}  // namespace moki
