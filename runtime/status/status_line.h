// The sysop's status line on the bottom two rows. Page 10 means none; any
// other page shrinks the local window to 23 rows. Drawn straight into video
// memory in its own colour; nothing of it is sent to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "runtime/screen/local_console.h"
#include "runtime/status/status_pages.h"
#include "support/bbs_records.h"

namespace moki {

class StatusLine {
 public:
  static constexpr int kFirstRow = 23;  // 0-based rows 23 and 24
  static constexpr int kWantsChatColumn = 56;

  // Config gives the colours; record is the caller's, which keeps the page
  // on show; facts gathers what the pages show at the moment of drawing.
  StatusLine(LocalConsole& screen, const ConfigRecord& config, ExitInfoRecord& record,
             std::function<StatusFacts()> facts)
      : screen_(screen), config_(config), record_(record), facts_(std::move(facts)) {}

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
  StatusFacts Facts() const { return facts_(); }

 private:
  LocalConsole& screen_;
  const ConfigRecord& config_;
  ExitInfoRecord& record_;
  std::function<StatusFacts()> facts_;
};

}  // namespace moki
