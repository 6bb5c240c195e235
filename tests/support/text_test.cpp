// Tests of the text and number formatting helpers: tables of input and the
// exact bytes expected back.
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace moki {
namespace {

// Takes byte values so that NUL and values above 127 can be written plainly; a C string literal
// would end at the first NUL.
PString Bytes(std::initializer_list<uint8_t> bytes) {
  PString text;
  for (uint8_t b : bytes) text.push_back(static_cast<char>(b));
  return text;
}

// Negative values give "0" rather than a sign, down to INT32_MIN, which has no positive
// counterpart to print.
TEST(TextNumberToText, DigitsWithoutSignOrLeadingZeros) {
  struct Case {
    int32_t value;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0"},  {7, "7"},         {10, "10"},     {2147483647, "2147483647"},
      {-5, "0"}, {INT32_MIN, "0"}, {1000, "1000"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToText(c.value), c.expected) << c.value;
}

TEST(TextRepeatChar, CountsFromZeroTo255) {
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar('x', 3), "xxx");
  EXPECT_EQ(RepeatChar('=', 255), std::string(255, '='));
}

// The width is a minimum. A text already as long or longer comes back whole, so callers that need
// a fixed column have to cut it themselves.
TEST(TextPadding, FillsUpToWidthAndNeverCuts) {
  EXPECT_EQ(PadLeft("7", 2, '0'), "07");
  EXPECT_EQ(PadLeft("123", 2, '0'), "123");
  EXPECT_EQ(PadLeft("abc", 0, '0'), "abc");
  EXPECT_EQ(PadLeft("", 3, '.'), "...");
  EXPECT_EQ(PadLeftSpaces("ab", 4), "  ab");
  EXPECT_EQ(PadRight("", 3, '-'), "---");
  EXPECT_EQ(PadRight("abcd", 2, '-'), "abcd");
  EXPECT_EQ(PadRight("abc", 0, '-'), "abc");
  EXPECT_EQ(PadRightSpaces("ab", 4), "ab  ");
  EXPECT_EQ(PadRight("a", 255, '-').size(), 255u);
}

// NUL stands for "no last character", so a caller cannot tell an empty text from one that ends in
// a NUL.
TEST(TextLastChar, EmptyTextGivesNul) {
  EXPECT_EQ(LastChar(""), '\0');
  EXPECT_EQ(LastChar("abc"), 'c');
}

// Goes through all 256 values, as char may be signed and 255 then arrives as -1. Carriage return
// and line feed count as not blank, which the stripping tests below rely on.
TEST(TextBlanks, OnlyNulTabSpaceAnd255AreBlank) {
  for (int b = 0; b < 256; ++b) {
    const bool blank = b == 0 || b == 9 || b == 32 || b == 255;
    EXPECT_EQ(IsBlankChar(static_cast<char>(b)), blank) << b;
  }
}

TEST(TextStrip, RemovesBlanksButNotLineEnds) {
  struct Case {
    PString text;
    // What is left after each kind of stripping, not what was removed.
    PString leading, trailing, both;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {std::string(255, ' '), "", "", ""},
      {Bytes({9, ' ', 'a', ' ', 'b', ' ', 255}), Bytes({'a', ' ', 'b', ' ', 255}),
       Bytes({9, ' ', 'a', ' ', 'b'}), "a b"},
      {Bytes({0, 'x', 0}), Bytes({'x', 0}), Bytes({0, 'x'}), "x"},
      {"\r x \n", "\r x \n", "\r x \n", "\r x \n"},
      {" \rx\n ", "\rx\n ", " \rx\n", "\rx\n"},
  };
  // Blanks inside the text stay. A line end also shields the blanks behind it: in "\r x \n"
  // nothing is removed, because neither end is a blank.
  for (const auto& c : cases) {
    EXPECT_EQ(StripLeading(c.text), c.leading);
    EXPECT_EQ(StripTrailing(c.text), c.trailing);
    EXPECT_EQ(StripBlanks(c.text), c.both);
  }
}

// Surrounding blanks go first. A slash is added only when the path has slashes and no backslash; a
// plain name gets a backslash. An empty path stays empty, since a lone separator would mean the
// root, and "C:" stays as it is, since "C:\" would name the drive's root instead of its current
// directory.
TEST(TextAddBackslash, AppendsTheSeparatorOfThePathsOwnStyle) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\RA", "C:\\RA\\"},
      {"  C:\\DOOR  ", "C:\\DOOR\\"},
      {"C:", "C:"},
      {"D:", "D:"},
      {"C:\\RA\\", "C:\\RA\\"},
      {"", ""},
      {"   ", ""},
      {"/srv/bbs", "/srv/bbs/"},
      {"/srv/bbs/", "/srv/bbs/"},
      {"RA", "RA\\"},
      // A mixed path is the BBS's own form: it gets the BBS's separator.
      {"C:\\RA/sub", "C:\\RA/sub\\"},
      {"C:/ra\\", "C:/ra\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddBackslash(c.path), c.expected) << c.path;
}

// Only a to z and eight letters above 127 change. Capitals map to themselves, so applying it twice
// gives the same result: 129 becomes 154, and 154 stays.
TEST(TextUpCase, LatinAndTheEightNationalLetters) {
  struct Case {
    uint8_t in, out;
  };
  const Case cases[] = {
      {'a', 'A'},
      {'z', 'Z'},
      {'A', 'A'},
      {'{', '{'},
      {'`', '`'},
      {'1', '1'},
      {129, 154},
      {130, 144},
      {132, 142},
      {134, 143},
      {135, 128},
      {145, 146},
      {148, 153},
      {164, 165},
      // Other accented letters have no capital here.
      {138, 138},
      {133, 133},
      {160, 160},
      {154, 154},
      {255, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Byte(UpCaseChar(static_cast<char>(c.in))), c.out) << int(c.in);
  }
  EXPECT_EQ(UpCaseText(Bytes({'h', 'a', 132, '!'})), Bytes({'H', 'A', 142, '!'}));
}

// Decimal input must fit a signed 32-bit number, while hex after "$" may fill all 32 bits and is
// read as their signed value, so "$FFFFFFFF" is -1. Negating "$80000000" wraps back to INT32_MIN.
// Leading zeros do not count towards overflow. Zero also reports failure, so callers cannot tell
// "0" from text that is no number.
TEST(TextToNumber, SpellsASigned32BitNumberOrGivesZero) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {" 42 ", 42},
      {"-17", -17},
      {"+17", 17},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"$00000000FF", 255},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"0000000000042", 42},
      // Everything below spells no number.
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"$100000000", 0},
      {"12a", 0},
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"$", 0},
      {"-$", 0},
      {"1 2", 0},
      {"- 1", 0},
      {"$ 1", 0},
      {"--1", 0},
      {"$-1", 0},
      {"0x10", 0},
      {"1.5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.expected) << c.text;
  // The blanks dropped around a number are those of IsBlankChar: tab, 255 and NUL go.
  EXPECT_EQ(TextToNumber(Bytes({9, '5', 255, 0})), 5);
  // A carriage return is not among them, so it spoils the number.
  EXPECT_EQ(TextToNumber("\r5"), 0);
}

TEST(TextHex, ByteToHexIsTwoUpperCaseDigits) {
  EXPECT_EQ(ByteToHex(0), "00");
  EXPECT_EQ(ByteToHex(10), "0A");
  EXPECT_EQ(ByteToHex(0xB7), "B7");
  EXPECT_EQ(ByteToHex(255), "FF");
  // The two functions must undo each other for every byte value.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(HexToByte(ByteToHex(uint8_t(v))), v);
}

// Characters that are no hex digit are passed over, so "1G2" reads as 0x12, 18. Only the low eight
// bits stay: "123" is 0x123 and gives 0x23, 35, and "100" gives 0. Bad input is never reported.
TEST(TextHex, HexToByteSkipsOtherCharactersAndWraps) {
  struct Case {
    const char* text;
    uint8_t expected;
  };
  const Case cases[] = {
      {"1F", 31}, {"1 F", 31}, {"0f", 15},   {"1G2", 18}, {"G", 0},
      {"", 0},    {"123", 35}, {"FFF", 255}, {"$1F", 31}, {"100", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToByte(c.text), c.expected) << c.text;
}

// The year is taken modulo 100 and padded, so 2000 gives "00".
TEST(TextDates, TodayTextIsMonthDayYearOfCentury) {
  LocalTime t;
  t.year = 2024, t.month = 3, t.day = 5;
  EXPECT_EQ(TodayText(t), "03-05-24");
  t.year = 2000, t.month = 12, t.day = 31;
  EXPECT_EQ(TodayText(t), "12-31-00");
  t.year = 1999, t.month = 1, t.day = 1;
  EXPECT_EQ(TodayText(t), "01-01-99");
}

// Hundredths can be asked for without seconds; they then follow the minutes directly, after a
// point: "09:05.03".
TEST(TextDates, ClockTextFlagsAreIndependent) {
  LocalTime t;
  t.hour = 9, t.minute = 5, t.second = 7, t.hundredths = 3;
  struct Case {
    bool seconds, hundredths;
    const char* expected;
  };
  const Case cases[] = {
      {false, false, "09:05"},
      {true, false, "09:05:07"},
      {false, true, "09:05.03"},
      {true, true, "09:05:07.03"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockText(t, c.seconds, c.hundredths), c.expected);
  t.hour = 23, t.minute = 59, t.second = 59, t.hundredths = 99;
  EXPECT_EQ(ClockText(t, true, true), "23:59:59.99");
}

// This holds because hours are padded to two digits. Without the zero, "9:59" would sort after
// "10:00", as '9' is greater than '1'.
TEST(TextDates, ClockTextsCompareAsPlainStrings) {
  LocalTime early, late;
  early.hour = 9, early.minute = 59;
  late.hour = 10, late.minute = 0;
  EXPECT_LT(ClockText(early, false, false), ClockText(late, false, false));
}

TEST(TextRobustness, RandomBytesNeverBreakTheParsers) {
  // The fixed seed gives the same engine output on every run, so a failing round can be repeated.
  std::mt19937 random(20240305);
  std::uniform_int_distribution<int> shortLength(0, 10), longLength(0, 300), byte(0, 255);
  // Bias towards the characters the parsers care about, so their branches run.
  const std::string interesting = "+-$0123456789abcdefABCDEFG \t";
  for (int round = 0; round < 500; ++round) {
    // Every tenth round may reach 300 characters, to try the parsers and the length limit with
    // long input; the others stay short, where a random text has a fair chance to spell a number.
    const int size = round % 10 == 0 ? longLength(random) : shortLength(random);
    std::string text(size, '\0');
    for (char& ch : text) {
      const int b = byte(random);
      // The lower half of the byte values picks from the interesting characters; the upper half
      // goes in raw, which brings in 255 as a blank and the national letters.
      ch = b < 128 ? interesting[b % interesting.size()] : static_cast<char>(b);
    }
    const int32_t number = TextToNumber(text);
    // Zero is skipped because it also means "no number" and so says nothing about the text.
    if (number != 0) {
      // A non-zero result means the text really spelled a number.
      EXPECT_EQ(TextToNumber(" " + text + " "), number);
    }
    (void)HexToByte(text);
    // Long input must still come back within the limit of a PString.
    EXPECT_LE(UpCaseText(text).size(), kPStringMax);
    EXPECT_LE(StripBlanks(text).size(), kPStringMax);
  }
}

}  // namespace
}  // namespace moki
