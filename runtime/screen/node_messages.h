// Internode messages: text that users and the sysop on other nodes leave for
// this node's caller in NODE<n>.RA. Shown at every clear screen on a
// multi-line system, through the whole output channel, then deleted so it
// is shown once.
//
// The text is another user's, so while it passes the code translator is
// told not to trust it: codes that run a program or show a file stay inert,
// and only colour and cursor-move escape sequences reach the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/pstring.h"

namespace moki {

class File;
class Runtime;

class NodeMessages {
 public:
  // Text beyond this is not shown: a message is a few lines, not a file.
  static constexpr uint64_t kShownLimit = 64 * 1024;

  explicit NodeMessages(Runtime& rt) : rt_(rt) {}

  void ShowNodeMessages();
  PString MessagePath() const;

 private:
  // ^A in a line waits for Enter at either end.
  void WaitForEnter();
  void ShowLines(File& file);
  void WriteSieved(std::string_view passed);
  Runtime& rt_;
  bool showing_ = false;
};

}  // namespace moki
