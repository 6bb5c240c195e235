// Tests of the built-in default prompts and of GetPrompt without a prompt file.
#include "runtime/services/prompts.h"

#include <gtest/gtest.h>

#include <string>

namespace moki {
namespace {

// The built-in prompt table is checked by exact samples, by its runs of consecutive numbers, by a
// count over the whole 16-bit range and at the edges of its gaps. The last test then shows that
// GetPrompt falls back on this table while no prompt file is open.
TEST(PromptDefaults, SpotChecksByteForByte) {
  struct Case {
    uint16_t number;
    std::string expected;
  };
  // Longer runs of blanks are built by count so that their width can be read. Blanks at the end
  // matter too: "ON " is as wide as "OFF".
  const Case cases[] = {
      {1, "Y Yes"},
      {2, "N No"},
      {68, "YN= Continue? [Yes/no/=]"},
      {98, "Choose a user (enter the line number): "},
      {117, "ON "},
      {118, "OFF"},
      {169, "Name" + std::string(25, ' ') + "Line" + std::string(3, ' ') + "BaudRate" +
                std::string(3, ' ') + "Status" + std::string(5, ' ') + "Location"},
      {175, "Quest'naire"},
      {274, "Delete ending" + std::string(3, ' ') + "at line #"},
      {283, "Begin your message now. Words are wrapped automaticaly."},
      {307, "To" + std::string(6, ' ') + ":"},
      {322, "From" + std::string(4, ' ') + ":"},
      {489, "Nobody"},
      {651, "Unknown"},
      {653, "Female"},
  };
  for (const auto& c : cases) EXPECT_EQ(Prompts::DefaultPrompt(c.number), c.expected) << c.number;
}

TEST(PromptDefaults, NumberedRunsAreInCalendarOrder) {
  const char* weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                            "Thursday", "Friday", "Saturday"};
  // The position in the run is the weekday counted from Sunday as 0, so Wednesday is 251 + 3 =
  // 254.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Prompts::DefaultPrompt(251 + i), weekdays[i]);
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Prompts::DefaultPrompt(384 + i), months[i]);
  const char* forms[] = {"DD-MM-YY", "MM-DD-YY", "YY-MM-DD", "DD-Mmm-YY"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Prompts::DefaultPrompt(477 + i), forms[i]);
}

TEST(PromptDefaults, ExactlyTheEightySevenNumbersHaveAText) {
  int withText = 0;
  // An int, because a uint16_t would wrap from 65535 to 0 and the loop would not end.
  for (int n = 0; n <= 0xFFFF; ++n) {
    if (!Prompts::DefaultPrompt(static_cast<uint16_t>(n)).empty()) ++withText;
  }
  // Catches a text added or lost at a number that the samples do not touch.
  EXPECT_EQ(withText, 87);
}

TEST(PromptDefaults, GapsAndEdgesHaveNoDefault) {
  // Several stand right beside a run: 250 before the weekdays, 383 and 396 around the months, 476
  // and 481 around the date forms.
  for (uint16_t n : {0, 3, 70, 72, 73, 250, 259, 300, 383, 396, 473, 476, 481, 654, 65535}) {
    EXPECT_EQ(Prompts::DefaultPrompt(n), "") << n;
  }
}

TEST(PromptGet, WithoutAPromptFileEveryPromptIsItsDefault) {
  Prompts prompts;
  EXPECT_EQ(prompts.PromptCount(), 0);
  EXPECT_EQ(prompts.GetPrompt(68), "YN= Continue? [Yes/no/=]");
  EXPECT_EQ(prompts.GetPrompt(0), "");
  EXPECT_EQ(prompts.GetPrompt(72), "");
  // Closing with no file open must do no harm and leave the defaults in reach: 386 is 384 + 2,
  // March.
  prompts.ClosePromptFile();
  EXPECT_EQ(prompts.GetPrompt(386), "Mar");
}

}  // namespace
}  // namespace moki
