// Code page 437 and Unicode.
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace moki {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct {
    uint8_t byte;
    char32_t codePoint;
  } const cases[] = {
      {0x01, U'☺'}, {0x03, U'♥'}, {0x0D, U'♪'}, {0x1B, U'←'},      {0x1F, U'▼'}, {0x41, U'A'},
      {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9E, U'₧'}, {0xB0, U'░'},      {0xC9, U'╔'}, {0xDB, U'█'},
      {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUnicode(c.byte), c.codePoint) << int(c.byte);
}

TEST(Cp437, NulIsShownBlank) {
  EXPECT_EQ(Cp437Glyph(0), U' ');
  EXPECT_EQ(Cp437Glyph(0xDB), U'█');
}

TEST(Cp437, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(Utf8ToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  }
}

TEST(Cp437, ReverseLookup) {
  EXPECT_EQ(Utf8ToCp437(U'\r'), 13);
  EXPECT_EQ(Utf8ToCp437(U'β'), 0xE1);  // the look-alike of the PC's sharp s
  EXPECT_EQ(Utf8ToCp437(U'€'), -1);
  EXPECT_EQ(Utf8ToCp437(U'😀'), -1);
  EXPECT_EQ(Utf8ToCp437(0x110000), -1);
}

TEST(Cp437, ToUtf8) {
  EXPECT_EQ(Cp437ToUtf8("\xfe Hi\x01", true), "■ Hi☺");
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\0", 1), true), " ");
  // Line ends, bells and tabs stay controls for a log; other controls are glyphs.
  EXPECT_EQ(Cp437ToUtf8("a\r\n\a\tb\x1b", false), "a\r\n\a\tb←");
  EXPECT_EQ(Cp437ToUtf8("\r\n", true), "♪◙");
}

}  // namespace
}  // namespace moki
