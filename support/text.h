// Text and number formatting shared by every part of the runtime: decimal and
// hexadecimal conversion, padding, blank stripping, code page 437 upper case,
// directory prefixes and the date and time texts. Pure functions on PStrings.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/local_time.h"
#include "support/pstring.h"

namespace moki {

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

PString NumberToText(int32_t value);
PString RepeatChar(char ch, uint8_t count);
PString PadLeft(std::string_view text, uint8_t width, char fill);
PString PadLeftSpaces(std::string_view text, uint8_t width);
PString PadRight(std::string_view text, uint8_t width, char fill);
// "X" for a set bit and "-" for a clear one, bit 0 first: 5 gives "X-X-----".
PString FlagText(uint8_t flags);
PString PadRightSpaces(std::string_view text, uint8_t width);
char LastChar(std::string_view text);
bool IsBlankChar(char ch);
PString StripLeading(std::string_view text);
PString StripTrailing(std::string_view text);
PString StripBlanks(std::string_view text);
// Appends the directory separator. "\" as on the BBS, but "/" for a text that
// already uses "/" and no "\" (a host path such as /srv/bbs).
PString AddBackslash(std::string_view path);
char UpCaseChar(char ch);
PString UpCaseText(std::string_view text);
int32_t TextToNumber(std::string_view text);
PString ByteToHex(uint8_t value);
uint8_t HexToByte(std::string_view text);
// MM-DD-YY of the given day.
PString TodayText(const LocalTime& now);
// HH:MM, then :SS and .hh when asked for.
PString ClockText(const LocalTime& now, bool withSeconds, bool withHundredths);

// True for both directory separators, "\" and "/".
inline bool IsPathSeparator(char ch) {
  return ch == '\\' || ch == '/';
}

// Everything up to and including the last directory separator; empty when
// there is none.
inline PString DirectoryOf(std::string_view path) {
  while (!path.empty() && !IsPathSeparator(path.back())) path.remove_suffix(1);
  return PString(path);
}

}  // namespace moki
