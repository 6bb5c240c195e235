// The number lines of dravik.cfg: any text reads as some 16-bit value, and
// a plain decimal within range reads as itself.
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "door/fader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int16_t value = moki::ParseConfigNumber(text);
  int expected = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
  if (error == std::errc{} && end == text.data() + text.size() && !text.empty() && text[0] != '-' &&
      expected <= 32767 && value != expected) {
    std::abort();
  }
  return 0;
}
