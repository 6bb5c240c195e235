// The paging mode in PageStat.RA and the paging hours by weekday.
#include "runtime/services/paging_hours.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/fake_clock.h"
#include "platform/environment.h"
#include "platform/scratch_dir.h"
#include "support/program_end.h"

namespace moki::testing {
namespace {

// The paging rules are checked from the inside out: the mode parsed from a line of text, the hours
// compared with a time, then PagingHours joining both with the file, the clock and the config.
// Mode 3 allows paging at any hour, 2 refuses it, and 1 leaves it to the weekday's hours. A
// missing or unreadable mode counts as 1.
TEST(PageStatus, TheFirstLineAsANumber) {
  struct Case {
    // Leading blanks, a sign and a $ for hexadecimal are accepted, but anything after the digits,
    // even a blank, spoils the number and gives 1.
    const char* line;
    // The low byte of the number: 258 - 256 = 2, and -254 + 256 = 2. A number too large to parse
    // gives 1 instead.
    uint8_t mode;
  } cases[] = {
      {"3", 3},  {"2", 2},    {"1", 1},  {"258", 2}, {"2x", 1},
      {"", 1},   {"  3", 3},  {"3 ", 1}, {"$03", 3}, {"$", 1},
      {"+2", 2}, {"-254", 2}, {"x", 1},  {"0", 0},   {"99999999999", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(PageStatusFromText(c.line), c.mode) << c.line;
}

// When the start is not before the end, the hours run over midnight: later than the start or
// earlier than the end will do. Equal times therefore shut out just that one minute, and blank
// ones shut out nothing.
TEST(PagingHoursTable, BothEndsAreOutside) {
  struct Case {
    const char *start, *end, *now;
    bool allowed;
  } cases[] = {
      {"09:00", "17:00", "09:00", false}, {"09:00", "17:00", "09:01", true},
      {"09:00", "17:00", "16:59", true},  {"09:00", "17:00", "17:00", false},
      {"23:00", "01:00", "23:30", true},  {"23:00", "01:00", "00:30", true},
      {"23:00", "01:00", "12:00", false}, {"23:00", "01:00", "23:00", false},
      {"23:00", "01:00", "01:00", false}, {"", "", "00:00", true},
      {"10:00", "10:00", "10:00", false}, {"10:00", "10:00", "10:01", true},
      {"22:00", "06:00", "05:59", true},  {"22:00", "06:00", "06:00", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WithinPagingHours(c.start, c.end, c.now), c.allowed)
        << c.start << "-" << c.end << " at " << c.now;
}

// The paging hours alone, with PageStat.RA in a scratch system directory.
class Paging : public ::testing::Test {
 protected:
  void SetUp() override {
    // Monday's hours only; the other days have none set.
    config.SetStr(ConfigRecord::kPageStart + 6, 5, "09:00");
    // Each weekday has six bytes, so weekday 1 is at offset 6 and Tuesday's blank hours at 12.
    config.SetStr(ConfigRecord::kPageEnd + 6, 5, "17:00");
    clock.date.weekday = 1;
  }
  std::string Dir() const { return node.path() + "/"; }

  platform_tests::ScratchDir node;
  MapEnvironment env;
  FileSystem files{env};
  FakeClock clock;
  ConfigRecord config;
  PString systemDirectory = Dir(), startDirectory;
  uint8_t nodeNumber = 1;
  // Declared last because members are built in order and this one is given those above.
  PagingHours paging{{config, systemDirectory, startDirectory, nodeNumber}, files, clock};
};

TEST_F(Paging, ModeFromTheFileHoursByWeekday) {
  clock.SetTime(18, 0, 0);
  EXPECT_EQ(paging.ReadPageStatus(), 1) << "no file";
  EXPECT_FALSE(paging.PagingAllowed());
  clock.SetTime(10, 0, 0);
  EXPECT_TRUE(paging.PagingAllowed());
  // At 10:00 the hours would allow it, so the refusal comes from the file, which is read again at
  // each question.
  node.WriteFile("PageStat.RA", "2\r\n");
  EXPECT_FALSE(paging.PagingAllowed());
  // Where names differ by case, both files would exist and the old mode 2 could still be found.
  std::filesystem::remove(Dir() + "PageStat.RA");
  node.WriteFile("PAGESTAT.RA", "3\r\n");  // the name in another case
  // Outside Monday's hours, so mode 3 alone can allow paging here.
  clock.SetTime(3, 0, 0);
  EXPECT_TRUE(paging.PagingAllowed());
  node.WriteFile("PAGESTAT.RA", "\x01\xff garbage");
  EXPECT_FALSE(paging.PagingAllowed()) << "garbage is paging hours";
  clock.date.weekday = 2;
  EXPECT_TRUE(paging.PagingAllowed()) << "hours never set";
}

TEST_F(Paging, SettingTheModeReplacesTheFileWhole) {
  // Longer than the new text, so a mere overwrite would leave its tail behind.
  node.WriteFile("PAGESTAT.RA", "255\r\nold tail\r\n");
  paging.SetPageStatus(1);
  EXPECT_EQ(node.ReadFile("PAGESTAT.RA"), "1\r\n");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(node.path()))
    files += entry.path().filename().string().rfind("PageStat", 0) == 0 ||
             entry.path().filename().string().rfind("PAGESTAT", 0) == 0;
  EXPECT_EQ(files, 1) << "no twin, no scratch file left";
}

TEST_F(Paging, AFileThatCannotBeWrittenIsARunTimeError) {
  node.WriteFile("PageStat.RA", "3\r\n");
  // Fails writes and lets other file operations pass.
  files.SetFaultHook([](std::string_view op, std::string_view) { return op == "write" ? 28 : 0; });
  try {
    paging.SetPageStatus(2);
    FAIL() << "must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.runtimeError);
    EXPECT_EQ(end.exitCode, 101);
  }
  files.SetFaultHook(nullptr);
  // The old file must not be emptied before the new text has been written.
  EXPECT_EQ(node.ReadFile("PageStat.RA"), "3\r\n") << "the old mode stands";
}

}  // namespace
}  // namespace moki::testing
