// Tests of FormatDate in its four forms and of FlagText.
#include "runtime/services/dates.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace moki {
namespace {

// Tables feed FormatDate a month-day-year text, a form number, the caller's own form and default
// prompts, and compare the whole fixed-width result. Form 0 defers to the caller's form, and an
// unusable date gives the same padded word in each form tried. Random input then checks only the
// length limit. FlagText is tested apart, as one byte turned into eight marks.
TEST(DatesFormat, EachFormCopiesThePieces) {
  const Prompts prompts;
  struct Case {
    const char* date;
    uint8_t format;
    // Forms 1 to 3 are eight characters and a trailing space; form 4 fills all nine with its
    // three-letter month.
    const char* expected;
  };
  const Case cases[] = {
      {"03-05-24", 1, "05-03-24 "},
      {"03-05-24", 2, "03-05-24 "},
      {"03-05-24", 3, "24-03-05 "},
      {"03-05-24", 4, "05-Mar-24"},
      {"12-31-99", 4, "31-Dec-99"},
      {"01-01-00", 4, "01-Jan-00"},
      // Separators of the input survive only where the form copies them.
      {"03/05/24", 4, "05/Mar/24"},
      {"03/05/24", 1, "05-03-24 "},
      // Pieces are copied as written, not re-formatted.
      {" 3- 5-24", 1, " 5- 3-24 "},
      {" 3- 5-24", 4, " 5-Mar-24"},
      // Only the first eight characters count.
      {"03-05-2499", 3, "24-03-05 "},
      {"02-31-24", 2, "02-31-24 "},
      // A year that spells no number reads as 0, which is a year like any other.
      {"03-05-1x", 2, "03-05-1x "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDate(c.date, c.format, 2, prompts), c.expected)
        << c.date << " form " << int(c.format);
  }
}

TEST(DatesFormat, FormZeroFollowsTheCallerAndOddFormsMeanFour) {
  const Prompts prompts;
  struct Case {
    uint8_t format, callerFormat;
    const char* expected;
  };
  // With {0, 3} the caller's form 3 is used. With {0, 7} the borrowed 7 is itself out of range and
  // becomes 4. In {2, 1} the explicit form wins.
  const Case cases[] = {
      {0, 1, "05-03-24 "}, {0, 3, "24-03-05 "},   {0, 0, "05-Mar-24"}, {0, 7, "05-Mar-24"},
      {5, 1, "05-Mar-24"}, {255, 2, "05-Mar-24"}, {2, 1, "03-05-24 "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDate("03-05-24", c.format, c.callerFormat, prompts), c.expected)
        << int(c.format) << "/" << int(c.callerFormat);
  }
}

TEST(DatesFormat, UnusableDatesReadInvalid) {
  const Prompts prompts;
  // Months must be 1 to 12 and days 1 to 31, at fixed positions, so "1-1-24" fails. The day is not
  // checked against the month: 02-31-24 passes above.
  for (const char* date : {"13-01-24", "00-10-24", "02-32-24", "02-00-24", "  -  -  ", "",
                           "-1-01-24", "01-01--1", "ab-01-24", "1-1-24"}) {
    for (uint8_t format = 0; format <= 4; ++format) {
      EXPECT_EQ(FormatDate(date, format, 1, prompts), "Invalid  ")
          << "'" << date << "' form " << int(format);
    }
  }
}

TEST(DatesFormat, EveryResultIsNineWide) {
  const Prompts prompts;
  for (uint8_t format = 1; format <= 4; ++format) {
    // Month 13 is unusable, so the width of the invalid text is covered too.
    for (const char* date : {"01-01-00", "12-31-99", "13-13-13"}) {
      EXPECT_EQ(FormatDate(date, format, 0, prompts).size(), 9u);
    }
  }
}

TEST(DatesFormat, RandomBytesNeverBreakIt) {
  const Prompts prompts;
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(19920101);
  std::uniform_int_distribution<int> length(0, 12), byte(0, 255), format(0, 8);
  const std::string interesting = "0123456789-/ $+";
  for (int round = 0; round < 500; ++round) {
    std::string date(length(random), '\0');
    for (char& ch : date) {
      const int b = byte(random);
      // Values below 160 pick one of the 15 listed characters, for example 152 % 15 = 2 gives '2',
      // so many inputs come close to real dates. The rest go in as high bytes.
      ch = b < 160 ? interesting[b % interesting.size()] : static_cast<char>(b);
    }
    const PString text = FormatDate(date, uint8_t(format(random)), 0, prompts);
    EXPECT_LE(text.size(), 9u) << date;
  }
}

TEST(DatesFlagText, BitZeroComesFirst) {
  struct Case {
    uint8_t flags;
    const char* expected;
  };
  // Bit 0 is the leftmost mark: 5 sets bits 0 and 2, and 0x40 is bit 6, the seventh place.
  const Case cases[] = {
      {0, "--------"},   {1, "X-------"},   {5, "X-X-----"},
      {128, "-------X"}, {255, "XXXXXXXX"}, {0x40, "------X-"},
  };
  for (const auto& c : cases) EXPECT_EQ(FlagText(c.flags), c.expected) << int(c.flags);
}

}  // namespace
}  // namespace moki
