// Status page selection, drawing, and the local window that goes with it.
#include "runtime/status/status_line.h"

#include "support/text.h"

namespace moki {
namespace {

constexpr uint8_t kOff = 10;

}  // namespace

uint8_t StatusLine::StatusColour() const {
  return static_cast<uint8_t>(config_.U8(ConfigRecord::kStatusForeground) +
                              16 * config_.U8(ConfigRecord::kStatusBackground));
}

uint8_t StatusLine::WantsChatColour() const {
  return static_cast<uint8_t>(config_.U8(ConfigRecord::kWantsChatForeground) +
                              16 * config_.U8(ConfigRecord::kWantsChatBackground) + 128);
}

void StatusLine::WriteRows(std::string_view line1, std::string_view line2) {
  screen_.VideoWriteAt(0, kFirstRow, PadRightSpaces(line1, VideoMemory::kColumns));
  screen_.VideoWriteAt(0, kFirstRow + 1, PadRightSpaces(line2, VideoMemory::kColumns));
}

void StatusLine::WritePromptRows(std::string_view line1, std::string_view line2) {
  const uint8_t saved = screen_.currentAttr;
  screen_.currentAttr = StatusColour();
  WriteRows(line1, line2);
  screen_.currentAttr = saved;
}

void StatusLine::ShowStatusPage(uint8_t value) {
  if (value == record_.StatusPage()) return;
  const uint8_t page = value > kOff ? static_cast<uint8_t>(value - kOff) : value;
  if (page < 1 || page > kOff) return;
  const StatusLines lines = BuildStatusPage(page, Facts());

  const uint8_t saved = screen_.currentAttr;
  screen_.currentAttr = page == kOff ? 7 : StatusColour();
  // Switching the line off blanks its rows once; a forced redraw of page 10
  // leaves them to the door.
  if (page != kOff || record_.StatusPage() != kOff) WriteRows(lines.line1, lines.line2);
  if (page == 1 && record_.WantsChat()) {
    screen_.currentAttr = WantsChatColour();
    screen_.VideoWriteAt(kWantsChatColumn, kFirstRow + 1, "[WANTS CHAT]");
  }
  screen_.currentAttr = saved;
  // The window setter keeps the cursor inside, so a cursor on the status
  // rows moves up to row 23.
  screen_.SetWindowBottom(page == kOff ? VideoMemory::kRows : kFirstRow);
  record_.SetStatusPage(page);
}

}  // namespace moki
