// Status page selection, drawing, and the local window that goes with it.
#include "runtime/status/status_line.h"

#include "runtime/runtime.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr uint8_t kOff = 10;

}  // namespace

uint8_t StatusLine::StatusColour() const {
  const ConfigRecord& c = rt_.config.configRecord;
  return static_cast<uint8_t>(c.U8(ConfigRecord::kStatusForeground) +
                              16 * c.U8(ConfigRecord::kStatusBackground));
}

uint8_t StatusLine::WantsChatColour() const {
  const ConfigRecord& c = rt_.config.configRecord;
  return static_cast<uint8_t>(c.U8(ConfigRecord::kWantsChatForeground) +
                              16 * c.U8(ConfigRecord::kWantsChatBackground) + 128);
}

StatusFacts StatusLine::Facts() const {
  return StatusFacts{
      .record = rt_.exitInfo.record,
      .prompts = rt_.prompts,
      .now = rt_.platform.clock.Now(),
      .errorFreeSuffix = rt_.config.modemRecord.Str(ModemRecord::kErrorFreeSuffix),
      .languageName = rt_.language.record.Name(),
      .nodeNumber = rt_.drop.nodeNumber,
      .ansiCaller = rt_.flags.ansiCaller,
      .avatarCaller = rt_.flags.avatarCaller,
      .pagingAllowed = [this] { return rt_.paging.PagingAllowed(); },
  };
}

void StatusLine::WriteRows(std::string_view line1, std::string_view line2) {
  LocalConsole& con = rt_.localScreen;
  con.VideoWriteAt(0, kFirstRow, PadRightSpaces(line1, VideoMemory::kColumns));
  con.VideoWriteAt(0, kFirstRow + 1, PadRightSpaces(line2, VideoMemory::kColumns));
}

void StatusLine::WritePromptRows(std::string_view line1, std::string_view line2) {
  LocalConsole& con = rt_.localScreen;
  const uint8_t saved = con.currentAttr;
  con.currentAttr = StatusColour();
  WriteRows(line1, line2);
  con.currentAttr = saved;
}

void StatusLine::ShowStatusPage(uint8_t value) {
  ExitInfoRecord& record = rt_.exitInfo.record;
  if (value == record.StatusPage()) return;
  const uint8_t page = value > kOff ? static_cast<uint8_t>(value - kOff) : value;
  if (page < 1 || page > kOff) return;
  const StatusLines lines = BuildStatusPage(page, Facts());

  LocalConsole& con = rt_.localScreen;
  const uint8_t saved = con.currentAttr;
  con.currentAttr = page == kOff ? 7 : StatusColour();
  // Switching the line off blanks its rows once; a forced redraw of page 10
  // leaves them to the door.
  if (page != kOff || record.StatusPage() != kOff) WriteRows(lines.line1, lines.line2);
  if (page == 1 && record.WantsChat()) {
    con.currentAttr = WantsChatColour();
    con.VideoWriteAt(kWantsChatColumn, kFirstRow + 1, "[WANTS CHAT]");
  }
  con.currentAttr = saved;
  // The window setter keeps the cursor inside, so a cursor on the status
  // rows moves up to row 23.
  con.SetWindowBottom(page == kOff ? VideoMemory::kRows : kFirstRow);
  record.SetStatusPage(page);
}

}  // namespace moki
