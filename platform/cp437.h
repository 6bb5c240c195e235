// Code page 437, the PC's character set, and Unicode. The local screen and the
// sysop's notices hold CP437 bytes; the sysop's terminal speaks UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moki {

// The code point of a byte. 0x00-0x1F and 0x7F are the PC's glyphs for them
// (the smiley, the card suits, the arrows, the house), except that 0x00 maps
// to U+0000 so that every byte has its own code point.
char32_t Cp437ToUnicode(uint8_t byte);

// What the screen shows for a byte: as Cp437ToUnicode, with 0x00 a blank.
char32_t Cp437Glyph(uint8_t byte);

// CP437 text as UTF-8. With ControlsAsGlyphs false (text for a log or a
// terminal's line discipline) CR, LF, BEL and TAB stay control characters;
// every other byte is shown as its glyph.
std::string Cp437ToUtf8(std::string_view text, bool controlsAsGlyphs);

// The byte for a code point, -1 when CP437 has none. ASCII maps to itself;
// the glyphs of the control bytes map back to those bytes.
int Utf8ToCp437(char32_t codePoint);

// A DOS file name (CP437 bytes) as a host name in UTF-8: every byte above
// 127 becomes its character; the bytes below stay as they are.
std::string Cp437NameToUtf8(std::string_view name);

// A host name in UTF-8 as CP437 bytes, the reverse of Cp437NameToUtf8;
// nullopt when it is not UTF-8 or holds a character CP437 has no byte above
// 127 for.
std::optional<std::string> Utf8NameToCp437(std::string_view name);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace moki
