// CP437 and UTF-8 on the line; see utf8_codec.h.
#include "platform/serial/utf8_codec.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "support/byte_lanes.h"

namespace moki {
namespace {

struct Utf8Form {
  uint8_t length = 0;
  uint8_t bytes[kUtf8PerCp437] = {};
};

// The forms of the bytes 80h-FFh, worked out once from the code page (its
// table is constant, so this may run among the static initialisers).
std::array<Utf8Form, 128> BuildForms() {
  std::array<Utf8Form, 128> forms{};
  for (int i = 0; i < 128; ++i) {
    std::string bytes;
    AppendUtf8(bytes, Cp437ToUnicode(static_cast<uint8_t>(0x80 + i)));
    forms[i].length = static_cast<uint8_t>(bytes.size());
    std::memcpy(forms[i].bytes, bytes.data(), bytes.size());
  }
  return forms;
}

const std::array<Utf8Form, 128> kForms = BuildForms();

// The smallest code point each length may carry; below it a form is overlong.
constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};

constexpr uint8_t kUnknown = '?';

}  // namespace

size_t EncodeCp437AsUtf8(uint8_t byte, uint8_t out[kUtf8PerCp437]) {
  if (byte < 0x80) {
    out[0] = byte;
    return 1;
  }
  const Utf8Form& form = kForms[byte - 0x80];
  std::memcpy(out, form.bytes, kUtf8PerCp437);
  return form.length;
}

// Sixteen ASCII bytes at a time where the text has them: most of a text is
// plain, and even ANSI art has its runs of spaces and escape sequences.
size_t EncodeCp437TextAsUtf8(std::span<const uint8_t> text, uint8_t* out) {
  uint8_t* const start = out;
  size_t at = 0;
  while (at < text.size()) {
    if (text.size() - at >= kLaneCount) {
      const ByteLanes lanes = LoadLanes(text.data() + at);
      if (!AnyLane(lanes >= 0x80)) {
        std::memcpy(out, text.data() + at, kLaneCount);
        out += kLaneCount;
        at += kLaneCount;
        continue;
      }
    }
    out += EncodeCp437AsUtf8(text[at++], out);
  }
  return static_cast<size_t>(out - start);
}

size_t Utf8Decoder::Feed(uint8_t byte, uint8_t out[kMostOut]) {
  if (needed_ == 0) return Start(byte, out);
  if ((byte & 0xC0) != 0x80) {
    needed_ = 0;
    out[0] = kUnknown;
    return 1 + Start(byte, out + 1);
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--needed_ > 0) return 0;
  out[0] = Finish();
  return 1;
}

size_t Utf8Decoder::Start(uint8_t byte, uint8_t out[1]) {
  if (byte < 0x80) {
    out[0] = byte;
    return 1;
  }
  if ((byte & 0xE0) == 0xC0) {
    length_ = 2;
    codePoint_ = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    length_ = 3;
    codePoint_ = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    length_ = 4;
    codePoint_ = byte & 0x07;
  } else {
    out[0] = kUnknown;  // a continuation byte with no lead, or F8h-FFh
    return 1;
  }
  needed_ = length_ - 1;
  return 0;
}

uint8_t Utf8Decoder::Finish() const {
  const char32_t cp = codePoint_;
  if (cp < kSmallest[length_] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return kUnknown;
  }
  const int byte = Utf8ToCp437(cp);
  // Only a byte CP437 prints: not a control byte's glyph, nor the C1 range.
  if (byte < 0x20 || byte == 0x7F) return kUnknown;
  return static_cast<uint8_t>(byte);
}

}  // namespace moki
