// Status page selection and the local window that goes with it. The pages'
// contents are drawn by the status-line module once it exists; until then a
// page keeps the bottom two rows for itself and shows them blank.
#include "runtime/status/status_line.h"

#include "runtime/runtime.h"

namespace moki {

void StatusLine::ShowStatusPage(uint8_t value) {
  uint8_t page = value > 10 ? static_cast<uint8_t>(value - 10) : value;
  if (page < 1 || page > 10) return;
  LocalConsole& con = rt_.console;
  rt_.exitInfo.record.SetStatusPage(page);
  if (page == 10) {
    const uint8_t saved = con.currentAttr;
    con.currentAttr = 7;
    const PString blank(VideoMemory::kColumns, ' ');
    if (con.WindowBottom() < VideoMemory::kRows) {
      con.VideoWriteAt(0, 23, blank);
      con.VideoWriteAt(0, 24, blank);
    }
    con.currentAttr = saved;
    con.SetWindowBottom(VideoMemory::kRows);
  } else {
    con.SetWindowBottom(23);
  }
}

}  // namespace moki
