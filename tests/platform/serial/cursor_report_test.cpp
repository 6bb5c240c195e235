// The watch for a cursor-position report on its own: what is a report, what
// only looks like the start of one, and that nothing else is lost or moved.
#include "platform/serial/cursor_report.h"

#include <gtest/gtest.h>

#include <string>

namespace moki {
namespace {

struct Watched {
  std::string passed;
  std::optional<CursorPosition> report;
};

// Feeds the bytes to a fresh watch, then ends it.
Watched Watch(std::string_view bytes) {
  CursorReportWatch watch;
  watch.Start();
  Watched out;
  for (char c : bytes) {
    for (uint8_t b : watch.Feed(static_cast<uint8_t>(c))) out.passed.push_back(char(b));
  }
  out.report = watch.Report();
  for (uint8_t b : watch.Stop()) out.passed.push_back(char(b));
  return out;
}

TEST(CursorReportWatch, WhatIsAReportAndWhatPassesOn) {
  struct {
    const char* name;
    std::string in;
    std::string passed;
    std::optional<CursorPosition> report;
  } const cases[] = {
      {"a report", "\x1b[24;80R", "", CursorPosition{24, 80}},
      {"keys around it", "a\x1b[Ab\x1b[1;2Rc", "a\x1b[Abc", CursorPosition{1, 2}},
      {"an Esc just before it", "\x1b\x1b[3;4R", "\x1b", CursorPosition{3, 4}},
      {"only the first report", "\x1b[1;2R\x1b[5;6R", "\x1b[5;6R", CursorPosition{1, 2}},
      {"no column", "\x1b[12R", "\x1b[12R", std::nullopt},
      {"no row", "\x1b[;4R", "\x1b[;4R", std::nullopt},
      {"too many digits", "\x1b[12345;1R", "\x1b[12345;1R", std::nullopt},
      {"a function key", "\x1b[11~", "\x1b[11~", std::nullopt},
      {"cut off at the end", "x\x1b[2;", "x\x1b[2;", std::nullopt},
  };
  for (const auto& c : cases) {
    const Watched got = Watch(c.in);
    EXPECT_EQ(got.passed, c.passed) << c.name;
    EXPECT_EQ(got.report, c.report) << c.name;
  }
}

TEST(CursorReportWatch, UnwatchedBytesPassAtOnce) {
  CursorReportWatch watch;
  const auto passed = watch.Feed(0x1b);
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(passed[0], 0x1b);
}

}  // namespace
}  // namespace moki
