// Any bytes as a door's stream read by moki-monitor, in fuzzed pieces: no
// crash, every screen the decoder passes applies within the 80x25 cells, a
// program's output is never empty nor over a frame's room, and once the
// stream fails it stays failed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "support/monitor_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  moki::monitor::DoorStreamDecoder decoder;
  moki::VideoMemory screen;
  bool failed = false;
  while (input.remaining_bytes() > 0) {
    const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(piece);
    const bool ok = decoder.Feed(bytes, [&](const moki::monitor::DoorMessage& m) {
      if (failed) std::abort();
      if (m.type == moki::monitor::MessageType::kScreen)
        moki::monitor::ApplyScreen(m.screen, screen);
      if (m.type == moki::monitor::MessageType::kProgramOutput &&
          (m.bytes.empty() || m.bytes.size() > moki::monitor::kMostProgramBytes))
        std::abort();
    });
    if (failed && ok) std::abort();
    failed = !ok;
  }
  if (screen.CursorColumn() < 1 || screen.CursorColumn() > 80) std::abort();
  if (screen.CursorRow() < 1 || screen.CursorRow() > 25) std::abort();
  return 0;
}
