// The sysop's status line on the bottom two rows. Page 10 means none; any
// other page shrinks the local window to 23 rows.
#pragma once

#include <cstdint>

namespace moki {

class Runtime;

class StatusLine {
 public:
  explicit StatusLine(Runtime& rt) : rt_(rt) {}

  bool statusLineFrozen = false;  // StatusLineFrozen

  // Shows page Value; a Value of 11 to 20 is page Value - 10, redrawn by force.
  void ShowStatusPage(uint8_t value);

 private:
  Runtime& rt_;
};

}  // namespace moki
