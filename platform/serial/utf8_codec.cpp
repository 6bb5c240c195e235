// CP437 and UTF-8 on the line; see utf8_codec.h.
#include "platform/serial/utf8_codec.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "support/byte_lanes.h"

namespace moki {

bool ActsOnTerminal(uint8_t byte) {
  switch (byte) {
    case 0x00:  // nothing to a terminal, and telnet's CR NUL
    case 0x07:  // BEL
    case 0x08:  // BS
    case 0x09:  // TAB
    case 0x0A:  // LF
    case 0x0C:  // FF: clears the screen here and on a BBS terminal
    case 0x0D:  // CR
    case 0x1B:  // ESC, the escape sequences
      return true;
    default:
      return false;
  }
}

namespace {

// The form of every byte, worked out once from the code page (its table is
// constant, so this may run among the static initialisers): its bytes in
// the low three bytes of a word, first byte lowest, and its length on top.
std::array<uint32_t, 256> BuildForms() {
  std::array<uint32_t, 256> forms{};
  for (int b = 0; b < 256; ++b) {
    std::string bytes;
    if ((b >= 0x20 && b < 0x7F) || ActsOnTerminal(static_cast<uint8_t>(b))) {
      bytes.push_back(static_cast<char>(b));
    } else {
      AppendUtf8(bytes, Cp437ToUnicode(static_cast<uint8_t>(b)));
    }
    uint32_t form = static_cast<uint32_t>(bytes.size()) << 24;
    for (size_t i = 0; i < bytes.size(); ++i) {
      form |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    }
    forms[b] = form;
  }
  return forms;
}

const std::array<uint32_t, 256> kForms = BuildForms();

// One store of the whole word, whatever the length, so there is no branch;
// the byte past the form is overwritten by the next one, or lands in the
// slack at the end of out.
inline uint8_t* PutForm(uint8_t byte, uint8_t* out) {
  const uint32_t form = kForms[byte];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &form, sizeof form);
  } else {
    for (size_t i = 0; i < kUtf8PerCp437; ++i) out[i] = static_cast<uint8_t>(form >> (8 * i));
  }
  return out + (form >> 24);
}

// The smallest code point each length may carry; below it a form is overlong.
constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};

constexpr uint8_t kUnknown = '?';

}  // namespace

size_t EncodeCp437AsUtf8(uint8_t byte, uint8_t out[kUtf8PerCp437]) {
  const uint32_t form = kForms[byte];
  for (size_t i = 0; i < kUtf8PerCp437; ++i) out[i] = static_cast<uint8_t>(form >> (8 * i));
  return form >> 24;
}

// Sixteen bytes at a time: copied whole when all go as they are (printable
// ASCII, line ends and Esc: most of a text, and even ANSI art has its runs
// of spaces and escape sequences), else each through the table.
size_t EncodeCp437TextAsUtf8(std::span<const uint8_t> text, uint8_t* out) {
  uint8_t* const start = out;
  size_t at = 0;
  for (; at + kLaneCount <= text.size(); at += kLaneCount) {
    const uint8_t* block = text.data() + at;
    const ByteLanes lanes = LoadLanes(block);
    if (!AnyLane((lanes >= 0x7F) |
                 ((lanes < 0x20) & (lanes != 0x1B) & (lanes != 0x0D) & (lanes != 0x0A)))) {
      std::memcpy(out, block, kLaneCount);
      out += kLaneCount;
      continue;
    }
    for (size_t k = 0; k < kLaneCount; ++k) out = PutForm(block[k], out);
  }
  for (; at < text.size(); ++at) out = PutForm(text[at], out);
  return static_cast<size_t>(out - start);
}

std::string Cp437TextAsUtf8(std::string_view text) {
  std::string out(text.size() * kUtf8PerCp437 + kUtf8Slack, '\0');
  out.resize(EncodeCp437TextAsUtf8({reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                                   reinterpret_cast<uint8_t*>(out.data())));
  return out;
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
