// The list of running doors: a door's facts in their columns, a dead door
// shown stale, and a caller's name never reaching the terminal as a control
// sequence.
#include "monitor/door_list.h"

#include <gtest/gtest.h>

namespace moki {
namespace {

TEST(DoorList, ShowsFactsStaleSocketsAndNamesAsGlyphs) {
  ListedDoor live;
  live.node = 1;
  live.facts = {.node = 1,
                .userName = "Eve\x1b]0;owned\x07\x9b",
                .program = "dravik",
                .minutesLeft = 42,
                .idleMinutes = 3,
                .emulation = "ANSI",
                .line = "COM1",
                .watchers = 2};
  ListedDoor dead;
  dead.node = 12;
  dead.stale = true;
  dead.problem = "no door answers";
  const std::string text = FormatDoorList({live, dead});
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\x07'), std::string::npos);
  EXPECT_NE(text.find("Eve\xe2\x86\x90]0;owned\xe2\x80\xa2\xc2\xa2"), std::string::npos) << text;
  EXPECT_NE(text.find("dravik        42     3  ANSI       COM1           2\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  12  stale: no door answers\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace moki
