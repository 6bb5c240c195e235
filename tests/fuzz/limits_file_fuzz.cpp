// Any bytes as LIMITS.RA: the lookup for a level taken from the input's
// first two bytes, and the entry applied to a session record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/services/user_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  if (size < 4) return 0;
  const uint16_t security = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint16_t baud = static_cast<uint16_t>(data[2] | data[3] << 8);
  const std::string_view file(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::optional<LimitsRecord> best = ChooseLimits(file, security);
  if (file.size() % LimitsRecord::kSize != 0) {
    if (best) __builtin_trap();  // a torn entry must not be used
    return 0;
  }
  if (!best || best->Security() > security) __builtin_trap();
  ExitInfoRecord record;
  record.SetU16(ExitInfoRecord::kBaudRate, baud);
  record.SetS16(ExitInfoRecord::kTimeUsedToday, static_cast<int16_t>(security));
  ApplyLimits(*best, record);
  if (record.TimeLeft() == 0) __builtin_trap();  // never left without time
  return 0;
}
