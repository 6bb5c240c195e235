// Any bytes as UTF-8 from a caller: never more bytes out than in, a control
// byte only where the caller sent it, text after the input arrives intact;
// and any CP437 text sent as UTF-8 comes back as it was, its control bytes
// shown as glyphs coming back as "?", with no other control on the wire
// than those a terminal acts on.
#include <cstdlib>
#include <string>

#include "platform/serial/utf8_codec.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  moki::Utf8Decoder decoder;
  size_t produced = 0;
  uint8_t out[moki::Utf8Decoder::kMostOut];
  for (size_t i = 0; i < size; ++i) {
    const size_t n = decoder.Feed(data[i], out);
    for (size_t k = 0; k < n; ++k) {
      Check(out[k] >= 0x20 || out[k] == data[i]);
      Check(out[k] != 0x7F || data[i] == 0x7F);
    }
    produced += n;
  }
  Check(produced <= size);
  std::string seen;
  for (char c : std::string("OK")) {
    const size_t n = decoder.Feed(static_cast<uint8_t>(c), out);
    seen.append(reinterpret_cast<const char*>(out), n);
  }
  Check(seen == "OK" || seen == "?OK");

  const std::string wire = moki::Cp437TextAsUtf8({reinterpret_cast<const char*>(data), size});
  moki::Utf8Decoder back;
  std::string again;
  for (char c : wire) {
    const size_t n = back.Feed(static_cast<uint8_t>(c), out);
    again.append(reinterpret_cast<const char*>(out), n);
  }
  // Each byte comes back as itself, but for a control byte sent as its
  // glyph: typed back, a glyph is a character, never a control ("?").
  std::string expected;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    const bool glyph = b == 0x7F || (b < 0x20 && !moki::ActsOnTerminal(b));
    expected.push_back(glyph ? '?' : static_cast<char>(b));
  }
  Check(again == expected);
  // On the wire, a control byte only where it acts on the terminal.
  for (char c : wire) {
    const auto b = static_cast<uint8_t>(c);
    Check(b >= 0x20 ? b != 0x7F : moki::ActsOnTerminal(b));
  }
  return 0;
}
