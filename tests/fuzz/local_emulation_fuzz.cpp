// Fuzz target: any bytes through the AVATAR filter and the local ANSI
// interpreter together, as the output path feeds them. The first byte picks
// the window (23 or 25 rows) and where the rest is split into two writes.
// Whatever came before, the cursor stays inside the window, the rows below a
// 23-row window (the status line's) are never touched, nothing is held
// back for good (a run of NULs ends every command and sequence), and text
// written afterwards reaches the caller as it was. The same bytes handed on
// in runs, as the output channel hands them, leave the same screen; and what
// was sent to the caller, shown the same way, leaves it too.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/screen/emulation_harness.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  moki::testing::EmulationHarness h;
  // One pattern may write 64 KiB; keep each input quick.
  h.writeBudget = 1 << 14;
  h.console.SetWindowBottom(data[0] & 1 ? 23 : 25);
  const moki::VideoMemory before = h.console.video;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = text.empty() ? 0 : (data[0] >> 1) % (text.size() + 1);
  h.Write(text.substr(0, split));
  h.Write(text.substr(split));
  moki::testing::EmulationHarness runs;
  runs.writeBudget = 1 << 14;
  runs.console.SetWindowBottom(h.console.WindowBottom());
  runs.WriteRuns(text.substr(0, split));
  runs.WriteRuns(text.substr(split));
  Check(runs.console.video == h.console.video && runs.sent == h.sent);
  Check(runs.console.currentAttr == h.console.currentAttr && runs.sentAttr == h.sentAttr);
  // What the caller was sent, shown by the same emulation on a fresh screen,
  // is what the local screen shows: the two ends never differ.
  moki::testing::EmulationHarness caller;
  caller.console.SetWindowBottom(h.console.WindowBottom());
  caller.Write(h.sent);
  Check(caller.console.video == h.console.video);
  Check(caller.console.WhereX() == h.console.WhereX() &&
        caller.console.WhereY() == h.console.WhereY());
  Check(caller.console.currentAttr == h.console.currentAttr);
  const int bottom = h.console.WindowBottom();
  Check(h.console.WhereX() >= 1 && h.console.WhereX() <= 80);
  Check(h.console.WhereY() >= 1 && h.console.WhereY() <= bottom);
  for (int row = bottom; row < moki::VideoMemory::kRows; ++row)
    for (int column = 0; column < moki::VideoMemory::kColumns; ++column)
      Check(h.console.video.At(column, row) == before.At(column, row));

  h.writeBudget = SIZE_MAX;
  h.Write(std::string(260, '\0'));
  Check(!h.avatar.Holding());
  Check(!h.ansi.EscapePending());
  h.sent.clear();
  h.Write("OK");
  Check(h.sent == "OK");
  return 0;
}
