// CP437 and UTF-8 on the caller's line, for a caller whose terminal speaks
// UTF-8. The door's text stays CP437; only the line translates.
//
// Sent: a byte 80h-FFh becomes the UTF-8 form of its CP437 glyph (two or
// three bytes), and so does a control byte that the PC shows as a glyph (the
// smiley 01h, the arrows 18h-1Bh, the house 7Fh) where the caller's
// terminal would do nothing with it, so the caller's screen keeps the local
// screen's columns. The controls a terminal acts on go as they are (see
// ActsOnTerminal), and with ESC every escape sequence. No UTF-8 form holds
// the byte FFh, so telnet's IAC never appears in translated text.
//
// Received: UTF-8, one byte at a time so a character split across two reads
// still decodes. A character becomes its CP437 byte, or "?" where CP437 has
// none; a lead byte opens a sequence of the length it announces, and a
// sequence that is cut short, overlong, a surrogate or beyond U+10FFFF gives
// one "?", as does every byte that can begin nothing. The PC's glyphs for
// the control bytes (the smiley, the arrows) are "?" too: typed or pasted,
// they are characters, and must not arrive as Ctrl-A or Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace moki {

// True for the control bytes that go to a UTF-8 caller as they are: NUL,
// BEL, BS, TAB, LF, FF, CR and ESC. The local screen acts on each of them
// (TAB aside, drawn there as its glyph as the PC did, where every terminal
// moves to its next stop); every other byte below 20h, and 7Fh, is sent as
// its glyph. An AVATAR caller, whose commands use more of them, always gets
// CP437.
bool ActsOnTerminal(uint8_t byte);

// The longest UTF-8 form of a CP437 byte.
inline constexpr size_t kUtf8PerCp437 = 3;

// Writes the UTF-8 form of one byte into out; returns its length (1 to 3).
size_t EncodeCp437AsUtf8(uint8_t byte, uint8_t out[kUtf8PerCp437]);

// The UTF-8 form of a text into out, which has room for kUtf8PerCp437 bytes
// for each byte of text and kUtf8Slack more; returns the length written.
inline constexpr size_t kUtf8Slack = 1;
size_t EncodeCp437TextAsUtf8(std::span<const uint8_t> text, uint8_t* out);

// The same into a string, for whoever needs a caller's bytes whole.
std::string Cp437TextAsUtf8(std::string_view text);

class Utf8Decoder {
 public:
  // At most this many bytes come out of one byte fed: the "?" of a sequence
  // the byte cuts short, and the byte itself.
  static constexpr size_t kMostOut = 2;

  // Takes one received byte; writes the CP437 bytes it completes into out
  // and returns how many (0 while a character is under way).
  size_t Feed(uint8_t byte, uint8_t out[kMostOut]);
  void Reset() { needed_ = 0; }

 private:
  size_t Start(uint8_t byte, uint8_t out[1]);
  uint8_t Finish() const;

  char32_t codePoint_ = 0;
  uint8_t length_ = 0;  // of the sequence under way
  uint8_t needed_ = 0;  // its continuation bytes still to come
};

}  // namespace moki
