// LIMITS.RA lookups and applying a security level.
#include "runtime/services/user_limits.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/node_fixture.h"
#include "platform/environment.h"
#include "platform/scratch_dir.h"
#include "support/program_end.h"

namespace moki::testing {
namespace {

// Limits entries of 80 bytes are built here and put through the three steps of a level change:
// choosing an entry for a security level, applying it to the caller's record, and LoadLimits doing
// both from LIMITS.RA. An entry holds the level, the daily minutes and twelve download limits.
// Those limits count up from firstDownload, so the value that arrives tells which one was picked.
Bytes Entry(uint16_t level, uint16_t daily, uint16_t firstDownload = 0) {
  Bytes b(80);
  b.U16(0, level).U16(2, daily);
  for (int i = 0; i < 12; ++i) b.U16(4 + 2 * i, static_cast<uint16_t>(firstDownload + i));
  return b;
}

// Level 19 falls back to entry 10, and of the two entries for 20 the first wins. An entry for
// level 0 is not chosen, so security 5 gives 0 minutes and not that entry's 5.
TEST(Limits, TheFirstOfTheHighestLevelNotAbove) {
  const std::string file = Entry(0, 5).data + Entry(10, 10).data + Entry(20, 20).data +
                           Entry(20, 21).data + Entry(100, 100).data;
  struct Case {
    uint16_t security;
    uint16_t daily;
  } cases[] = {{50, 20}, {20, 20}, {19, 10}, {100, 100}, {65535, 100}, {5, 0}, {0, 0}};
  for (const Case& c : cases) {
    auto best = ChooseLimits(file, c.security);
    ASSERT_TRUE(best);
    EXPECT_EQ(best->DailyTime(), c.daily) << c.security;
  }
  // One whole entry and 20 bytes of the next: the file is refused although the first entry could
  // be read.
  EXPECT_FALSE(ChooseLimits(file.substr(0, 100), 50)) << "a torn entry";
  // An empty file is not torn, so it gives a result.
  EXPECT_TRUE(ChooseLimits("", 50));
}

TEST(Limits, TimeLeftAndDownloadsByUseAndSpeed) {
  struct Case {
    uint16_t daily;
    int16_t used;
    uint16_t baud;
    // The time is daily less used, kept within 1 and 65535: 60 - 75 gives 1, and 65535 + 1 stays
    // 65535. The download limit goes by speed: 2400 takes the third, 100 + 2, and speed 0 the
    // last, 100 + 11.
    uint16_t timeLeft, download;
  } cases[] = {
      {60, 45, 2400, 15, 102},       {60, 60, 300, 1, 100},   {60, 75, 19200, 1, 109},
      {60, -10, 0, 70, 111},         {60, 0, 38400, 60, 110}, {0, 0, 1200, 1, 101},
      {65535, -1, 9600, 65535, 105},
  };
  for (const Case& c : cases) {
    ExitInfoRecord record;
    record.SetTimeUsedToday(c.used);
    record.SetU16(ExitInfoRecord::kBaudRate, c.baud);
    LimitsRecord limits;
    std::copy_n(Entry(10, c.daily, 100).data.begin(), 80, limits.bytes.begin());
    ApplyLimits(limits, record);
    EXPECT_EQ(record.TimeLeft(), c.timeLeft) << c.daily << " " << c.used;
    EXPECT_EQ(record.U16(ExitInfoRecord::kDownloadLimit), c.download) << c.baud;
  }
}

// The limits alone: the start directory a scratch one, a caller with 30
// minutes left at security 100.
class LoadLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    // Known starting values, so that a test can tell a field left alone from one that was set.
    record.SetTimeLeft(30);
    record.SetU16(ExitInfoRecord::kSecurity, 100);
  }
  std::string Dir() const { return node.path() + "/"; }

  platform_tests::ScratchDir node;
  MapEnvironment env;
  FileSystem files{env};
  ConfigRecord config;
  PString systemDirectory, startDirectory = Dir();
  uint8_t nodeNumber = 1;
  ExitInfoRecord record;
  UserLimits limits{{config, systemDirectory, startDirectory, nodeNumber}, files, record};
};

TEST_F(LoadLimits, FromTheStartDirectoryThenTheSystemDirectory) {
  const std::string systemDir = Dir() + "system/";
  std::filesystem::create_directories(systemDir);
  systemDirectory = systemDir;
  node.WriteFile("system/LIMITS.RA", Entry(10, 40).data);
  limits.LoadLimits(50);
  EXPECT_EQ(record.Security(), 50);
  EXPECT_EQ(record.TimeLeft(), 40);
  // Both files exist now, and the start directory's must win, whatever the case of its name.
  node.WriteFile("limits.ra", Entry(10, 25).data);
  limits.LoadLimits(60);
  EXPECT_EQ(record.TimeLeft(), 25);
}

TEST_F(LoadLimits, WithoutTheFileOnlyTheLevelChanges) {
  limits.LoadLimits(0);
  EXPECT_EQ(record.Security(), 0);
  // No file means no new limits, so the 30 minutes from SetUp remain.
  EXPECT_EQ(record.TimeLeft(), 30);
}

TEST_F(LoadLimits, ATornFileIsARunTimeError) {
  // 50 of the 80 bytes of one entry.
  node.WriteFile("LIMITS.RA", Entry(10, 40).data.substr(0, 50));
  try {
    limits.LoadLimits(20);
    FAIL() << "must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.runtimeError);
    EXPECT_EQ(end.exitCode, 100);
  }
  // The file must be read and checked before the new level is stored, or a failed load would leave
  // level 20 behind.
  EXPECT_EQ(record.Security(), 100);
}

}  // namespace
}  // namespace moki::testing
