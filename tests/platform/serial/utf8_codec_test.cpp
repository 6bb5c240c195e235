// CP437 to UTF-8 for the line and back: every upper byte out, every glyph
// back in, and what broken or foreign UTF-8 gives.
#include "platform/serial/utf8_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace moki {
namespace {

// The upper half of code page 437 as a UTF-8 terminal shows it.
const std::string kUpperHalf =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

std::string Encode(std::string_view text) {
  return Cp437TextAsUtf8(text);
}

// One byte in can give several out, because a byte that cuts a sequence short yields a question
// mark and then its own character. Nothing is called at the end, so an unfinished sequence leaves
// no trace in the result.
std::string Decode(std::string_view utf8) {
  Utf8Decoder decoder;
  std::string out;
  for (char c : utf8) {
    uint8_t bytes[Utf8Decoder::kMostOut];
    const size_t n = decoder.Feed(static_cast<uint8_t>(c), bytes);
    out.append(reinterpret_cast<const char*>(bytes), n);
  }
  return out;
}

std::string UpperBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

TEST(Utf8Codec, EveryUpperByteGoesOutAsItsGlyph) {
  EXPECT_EQ(Encode(UpperBytes()), kUpperHalf);
  for (int b = 0x80; b <= 0xFF; ++b) {
    uint8_t one[kUtf8PerCp437];
    const size_t n = EncodeCp437AsUtf8(static_cast<uint8_t>(b), one);
    // The single-byte encoder and the text encoder are separate entry points and must agree on
    // every upper byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(one), n), Encode(std::string(1, char(b))));
  }
}

// Every control byte: the ones a terminal acts on go as they are, every
// other one as the glyph the PC (and the local screen) shows for it.
TEST(Utf8Codec, ControlBytesGoAsGlyphsUnlessTheTerminalActsOnThem) {
  const char* const kControls[0x20] = {"\x00", "☺",    "☻",    "♥",    "♦",    "♣",    "♠", "\x07",
                                       "\x08", "\x09", "\x0a", "♂",    "\x0c", "\x0d", "♫", "☼",
                                       "►",    "◄",    "↕",    "‼",    "¶",    "§",    "▬", "↨",
                                       "↑",    "↓",    "→",    "\x1b", "∟",    "↔",    "▲", "▼"};
  for (int b = 0; b <= 0x7F; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    const std::string byte(1, static_cast<char>(b));
    const std::string want =
        b == 0x7F ? "⌂" : std::string(kControls[b], b == 0 ? 1 : std::strlen(kControls[b]));
    EXPECT_EQ(Encode(byte), want) << b;
    // Alone, and in a run of sixteen at a time.
    EXPECT_EQ(Encode(std::string(16, 'a') + byte + std::string(15, 'a')),
              std::string(16, 'a') + want + std::string(15, 'a'))
        << b;
    uint8_t one[kUtf8PerCp437];
    EXPECT_EQ(
        std::string(reinterpret_cast<char*>(one), EncodeCp437AsUtf8(static_cast<uint8_t>(b), one)),
        want)
        << b;
    EXPECT_EQ(ActsOnTerminal(static_cast<uint8_t>(b)), want == byte) << b;
  }
  std::string printable;
  for (int b = 0x20; b < 0x7F; ++b) printable.push_back(static_cast<char>(b));
  EXPECT_EQ(Encode(printable), printable);
}

TEST(Utf8Codec, EscapeSequencesGoAsTheyAre) {
  // Runs long enough for the sixteen-at-a-time path, with upper bytes among them.
  const std::string art =
      "\x1b[1;37m\xc9\xcd\xcd\xbb  plain text of some length \xb0\xb1\xb2\xdb\r\n";
  EXPECT_EQ(Encode(art), "\x1b[1;37m╔══╗  plain text of some length ░▒▓█\r\n");
}

TEST(Utf8Codec, EveryGlyphComesBackAsItsByte) {
  EXPECT_EQ(Decode(kUpperHalf), UpperBytes());
  std::string printable;
  // Control bytes and DEL are left out here; the keys among them that matter are checked in the
  // last line.
  for (int b = 0x20; b < 0x7F; ++b) printable.push_back(static_cast<char>(b));
  EXPECT_EQ(Decode(printable), printable);
  EXPECT_EQ(Decode("\x1b[A\r\x08\x03"), "\x1b[A\r\x08\x03");
}

TEST(Utf8Codec, BrokenOrForeignInput) {
  // A complete but invalid sequence counts as one character: E0 80 AF gives one question mark,
  // while two continuation bytes with no beginning give two. In E2 96 C3 A9 the C3 ends the first
  // sequence with a question mark and starts a new one, which A9 completes as é, byte 0x82. The
  // Greek beta maps to 0xE1, the byte that goes out as ß.
  struct {
    const char* name;
    std::string in;
    std::string out;
  } const cases[] = {
      {"overlong NUL", "\xC0\x80", "?"},
      {"overlong slash, three bytes", "\xE0\x80\xAF", "?"},
      {"overlong, four bytes", "\xF0\x80\x80\x80", "?"},
      {"surrogate", "\xED\xA0\x80", "?"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "?"},
      {"lone continuation bytes", "\x80\xBF", "??"},
      {"bytes that begin nothing", "\xF8\xFF", "??"},
      {"cut short by ASCII",
       "\xC3"
       "A",
       "?A"},
      {"cut short by another character", "\xE2\x96\xC3\xA9", "?\x82"},
      {"cut short by a lone continuation", "\xE2\x96\x91\x91", "\xB0?"},
      {"not in CP437", "€😀", "??"},
      {"C1 control", "\xC2\x85", "?"},
      {"glyph of a control byte", "☺←⌂", "???"},
      {"look-alike of a CP437 glyph", "β", "\xE1"},
      {"unfinished at the end", "a\xE2\x96", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.name;
}

TEST(Utf8Codec, ResetDropsAnUnfinishedCharacter) {
  Utf8Decoder decoder;
  uint8_t out[Utf8Decoder::kMostOut];
  // E2 opens a three-byte sequence, so nothing comes out yet. Without the reset, the x would cut
  // it short and two bytes would come out, a question mark and the x.
  EXPECT_EQ(decoder.Feed(0xE2, out), 0u);
  decoder.Reset();
  ASSERT_EQ(decoder.Feed('x', out), 1u);
  EXPECT_EQ(out[0], 'x');
}

}  // namespace
}  // namespace moki
