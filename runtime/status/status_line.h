// The sysop's status line on the bottom two rows. Page 10 means none; any
// other page shrinks the local window to 23 rows. Drawn straight into video
// memory in its own colour; nothing of it is sent to the caller.
#pragma once

#include <cstdint>

#include "runtime/status/status_pages.h"

namespace moki {

class Runtime;

class StatusLine {
 public:
  static constexpr int kFirstRow = 23;  // 0-based rows 23 and 24
  static constexpr int kWantsChatColumn = 56;

  explicit StatusLine(Runtime& rt) : rt_(rt) {}

  bool statusLineFrozen = false;  // StatusLineFrozen: a door keeps keys from redrawing

  // Shows page Value unless it is on show already; 11 to 20 show page
  // Value - 10 in any case. Other values do nothing.
  void ShowStatusPage(uint8_t value);

  // The colours of the configuration: the line's own, and the blinking one
  // of the wants-chat marker.
  uint8_t StatusColour() const;
  uint8_t WantsChatColour() const;
  // Two full rows of text in the current colour.
  void WriteRows(std::string_view line1, std::string_view line2);
  // The same in the status colour, the local colour left as it was (the
  // prompting hot keys).
  void WritePromptRows(std::string_view line1, std::string_view line2);
  StatusFacts Facts() const;

 private:
  Runtime& rt_;
};

}  // namespace moki
