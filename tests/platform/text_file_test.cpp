// TextFileReader over real files: every line-end form, Ctrl-Z, long lines,
// binary bytes, block boundaries and read errors.
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace moki {
namespace {

using platform_tests::ScratchDir;

// Each test writes exact bytes to a scratch file, opens it through FileSystem and reads it back
// with TextFileReader. ReadLine reports the end separately from the text: atEnd turns true on the
// call that finds no further line, not on the last line itself. A last line without a line end
// therefore still counts, and an empty file gives no lines at all.
class TextFileTest : public ::testing::Test {
 protected:
  File OpenText(const std::string& content) {
    dir.WriteFile("TEXT.TXT", content);
    OpenResult opened =
        files.Open(dir / "TEXT.TXT", Access::kRead, Sharing::kDenyNone, Disposition::kOpenExisting);
    EXPECT_EQ(opened.error, dos::kOk);
    return std::move(opened.file);
  }

  // The end is tested before the push, so the call that finds it adds no empty line. One more
  // ReadLine then checks that the end is lasting: it still succeeds, sets atEnd and empties the
  // line.
  std::vector<std::string> ReadAll(const std::string& content, std::size_t maxLength) {
    File file = OpenText(content);
    TextFileReader reader(file);
    std::vector<std::string> lines;
    PString line;
    bool atEnd = false;
    while (true) {
      EXPECT_EQ(reader.ReadLine(&line, &atEnd, maxLength), dos::kOk);
      if (atEnd) break;
      lines.push_back(line);
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLine(&line, &atEnd), dos::kOk);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(line, "");
    return lines;
  }

  ScratchDir dir;
  MapEnvironment env;
  FileSystem files{env};
};

std::string Repeat(std::size_t n, char c) {
  return std::string(n, c);
}

// Neighbouring lines differ in their letter, so a lost or doubled line shows. Twenty lines of 250
// take 20 * 252 = 5040 bytes, which puts what follows them beyond the first 4096-byte block.
std::string ManyLines(int count, std::size_t width) {
  std::string text;
  for (int i = 0; i < count; ++i) text += Repeat(width, static_cast<char>('a' + i % 26)) + "\r\n";
  return text;
}

// Must use the same letter formula as ManyLines, since it is the expected result for that text.
std::vector<std::string> ManyLineList(int count, std::size_t width) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(Repeat(width, static_cast<char>('a' + i % 26)));
  return lines;
}

TEST_F(TextFileTest, SplitsLinesAsDosReadersDo) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t maxLength;
    std::vector<std::string> lines;
  };
  // Only CR followed by LF is one line end; "b\n\rc" has two, with an empty line between. Text
  // past the limit is dropped up to the line end and never returned as a further line.
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", 255, {"one", "two"}},
      {"LF", "one\ntwo\n", 255, {"one", "two"}},
      {"lone CR", "one\rtwo\r", 255, {"one", "two"}},
      {"mixed, with empty lines", "a\r\n\r\nb\n\rc", 255, {"a", "", "b", "", "c"}},
      {"no final line end", "one\r\ntwo", 255, {"one", "two"}},
      {"empty file", "", 255, {}},
      {"Ctrl-Z ends the text", "one\r\ntwo\x1ajunk\r\nmore\r\n", 255, {"one", "two"}},
      {"Ctrl-Z first",
       "\x1a"
       "one\r\n",
       255,
       {}},
      {"binary bytes kept",
       std::string("a\0b\xff\x01\xb0", 6) + "\r\nz",
       255,
       {std::string("a\0b\xff\x01\xb0", 6), "z"}},
      {"long line cut, rest skipped",
       Repeat(300, 'x') + "\r\nnext\r\n",
       255,
       {Repeat(255, 'x'), "next"}},
      {"shorter limit", "abcdef\r\nxy", 3, {"abc", "xy"}},
      {"limit above a PString", Repeat(300, 'y'), 1000, {Repeat(255, 'y')}},
      // The reader's block is 4096 bytes: the CR ends one block, its LF
      // starts the next, and must not make an extra empty line.
      {"CR LF across a block boundary", Repeat(4095, 'a') + "\r\nb", 255, {Repeat(255, 'a'), "b"}},
      {"Ctrl-Z in a later block", ManyLines(20, 250) + "\x1ajunk\r\n", 255, ManyLineList(20, 250)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.content, c.maxLength), c.lines);
  }
}

TEST_F(TextFileTest, AtEndLooksAheadWithoutLosingALine) {
  File file = OpenText("only\r\n");
  TextFileReader reader(file);
  EXPECT_FALSE(reader.AtEnd());
  PString line;
  // Starts true so that ReadLine has to clear it.
  bool atEnd = true;
  EXPECT_EQ(reader.ReadLine(&line, &atEnd), dos::kOk);
  EXPECT_FALSE(atEnd);
  EXPECT_EQ(line, "only");
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(TextFileTest, ReadErrorEndsTheText) {
  File file = OpenText("one\r\ntwo\r\n");
  // Only reads fail, and the hook is set after the file is written and opened. The stale line and
  // the false atEnd below must both be overwritten by the failing call, so a loop that watches
  // only atEnd still stops.
  files.SetFaultHook([](std::string_view op, std::string_view) { return op == "read" ? EIO : 0; });
  TextFileReader reader(file);
  PString line = "stale";
  bool atEnd = false;
  EXPECT_EQ(reader.ReadLine(&line, &atEnd), dos::kReadPastEnd);
  EXPECT_TRUE(atEnd);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(&line, &atEnd), dos::kReadPastEnd);
}

}  // namespace
}  // namespace moki
