// What the list of running doors shows of a node, as the door tells it to
// moki-monitor.
#pragma once

#include <cstdint>
#include <string>

namespace moki::monitor {

// Whether the caller is calling for the sysop: paging, or in a chat.
enum class SysopCall : uint8_t { kNone = 0, kPaging = 1, kChat = 2 };

// What the door's calls for the sysop are doing at the moment.
struct SysopCallNow {
  SysopCall kind = SysopCall::kNone;
  std::string reason;  // the page's
};

// The node as the list shows it. Texts are CP437 as the BBS keeps them.
struct NodeFacts {
  uint8_t node = 0;
  std::string userName;
  std::string program;
  uint16_t minutesLeft = 0;
  uint16_t idleMinutes = 0;
  std::string emulation;
  std::string line;
  uint8_t watchers = 0;
  SysopCall sysopCall = SysopCall::kNone;
  std::string pageReason = {};  // what the caller pages for, while paging
  friend bool operator==(const NodeFacts&, const NodeFacts&) = default;
};

}  // namespace moki::monitor
