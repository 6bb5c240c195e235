// Any bytes as a watcher's stream read by the door, in fuzzed pieces: no
// crash, the hello comes first and once, the keys handed on are whole PC
// keys (each NUL followed by its scan code in the same frame), and a
// program's bytes come in frames no larger than their room.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "support/monitor_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using moki::monitor::MessageType;
  FuzzedDataProvider input(data, size);
  moki::monitor::WatcherStreamDecoder decoder;
  int hellos = 0;
  while (input.remaining_bytes() > 0) {
    const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(piece);
    const bool ok = decoder.Feed(bytes, [&](const moki::monitor::WatcherMessage& m) {
      if (m.type == MessageType::kHello) {
        ++hellos;
        return;
      }
      if (hellos != 1 || m.keys.empty()) std::abort();
      if (m.type == MessageType::kProgramKeys) {
        if (m.keys.size() > moki::monitor::kMostProgramBytes) std::abort();
        return;
      }
      if (m.type != MessageType::kKeys || m.keys.size() > moki::monitor::kMostKeys) std::abort();
      for (std::size_t i = 0; i < m.keys.size(); ++i) {
        if (m.keys[i] != 0) continue;
        if (i + 1 == m.keys.size()) std::abort();
        ++i;
      }
    });
    if (!ok) break;
  }
  if (hellos > 1) std::abort();
  return 0;
}
