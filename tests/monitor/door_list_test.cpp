// The list of running doors: a door's facts in their columns, a dead door
// shown stale, and a caller's name never reaching the terminal as a control
// sequence.
#include "monitor/door_list.h"

#include <gtest/gtest.h>

#include <algorithm>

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
  EXPECT_NE(text.find("dravik       42     3  ANSI       COM1        2\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  12  stale: no door answers\n"), std::string::npos) << text;
}

// A node whose caller calls for the sysop has a line of its own under it.
TEST(DoorList, ShowsACallerPagingOrInAChat) {
  ListedDoor paging;
  paging.node = 3;
  paging.facts.node = 3;
  paging.facts.sysopCall = monitor::SysopCall::kPaging;
  paging.facts.pageReason = "a question \x1b[2J";
  ListedDoor chat;
  chat.node = 4;
  chat.facts.node = 4;
  chat.facts.sysopCall = monitor::SysopCall::kChat;
  const std::string text = FormatDoorList({paging, chat});
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(text.find("\n      paging the sysop: a question \xe2\x86\x90[2J\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n      in a chat with the sysop\n"), std::string::npos) << text;
}

// Every line fits an 80-column terminal, the longest name and reason too.
TEST(DoorList, FitsEightyColumns) {
  ListedDoor full;
  full.node = 255;
  full.facts = {.node = 255,
                .userName = std::string(40, '\xdb'),
                .program = std::string(20, 'p'),
                .minutesLeft = 65535,
                .idleMinutes = 65535,
                .emulation = "AVATAR/0+",
                .line = "listen:127.0.0.1:2323",
                .watchers = 255,
                .sysopCall = monitor::SysopCall::kPaging,
                .pageReason = std::string(200, '?')};
  ListedDoor refused;
  refused.node = 254;
  refused.problem = "refused: " + std::string(200, 'r');
  const std::string text = FormatDoorList({full, refused});
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    // Columns are characters: UTF-8 continuation bytes take none.
    const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_LE(columns, 80) << line;
  }
}

}  // namespace
}  // namespace moki
