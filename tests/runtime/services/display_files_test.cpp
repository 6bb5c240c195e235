// Display files: which form a caller gets, paging with the More prompt,
// stop keys, nesting, and text from another node that names a file.
#include "runtime/services/display_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fakes/ral_file.h"
#include "runtime/screen/caller_fixture.h"

namespace moki::testing {
namespace {

// Display files are tested from disk to line: a test writes files into the node's directory,
// queues the caller's keys, shows a name and compares the bytes sent. SetUp connects an ANSI
// caller, points the language, program and text paths at three directories and sets a 24-line
// screen, on which the paging counts rest. Many tests also check that displayActive is false
// afterwards, since a display that has ended must not affect the next output.
class Display : public CallerFixture {
 protected:
  void SetUp() override {
    Connect(Emulation::kAnsi);
    node.MakeDirectory("lang");
    node.MakeDirectory("prog");
    node.MakeDirectory("text");
    rt->language.record.SetStr(LanguageRecord::kTextPath, 80, Dir() + "lang");
    // This path ends in a slash and the two record paths do not; the search has to join names
    // correctly to both kinds.
    rt->kit.programDirectory = Dir() + "prog/";
    rt->config.configRecord.SetStr(ConfigRecord::kTextPath, 80, Dir() + "text");
    // One row is kept for the More prompt, so a page holds 23 lines.
    rt->exitInfo.record.SetU16(ExitInfoRecord::kScreenLength, 24);
  }
  uint8_t Show(const std::string& name, const std::string& stopKeys = "", bool paging = true) {
    return rt->display.ShowDisplayFile(name, stopKeys, paging);
  }
  static std::string Lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
  static int Count(const std::string& text, std::string_view what) {
    int n = 0;
    // Stepping by the length of the match counts matches that do not overlap. The searched text
    // must not be empty, or the position would never advance.
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
      ++n;
    return n;
  }
};

TEST_F(Display, TheFormThatSuitsTheCaller) {
  enum Caller { kPlain, kAnsi, kAvatar, kRip };
  struct Case {
    const char* what;
    Caller caller;
    std::vector<std::string> present;
    // The path is relative to the node's directory, which is also the current directory for the
    // bare names.
    std::string chosen;  // empty: none
  } cases[] = {
      {"ANSI in the language's directory", kAnsi, {"lang/W.ANS"}, "lang/W.ANS"},
      {"own form first", kAnsi, {"lang/W.ANS", "lang/W.MKI"}, "lang/W.MKI"},
      {"AVATAR before ANSI", kAvatar, {"lang/W.ANS", "lang/W.AVT"}, "lang/W.AVT"},
      {"plain caller: ASCII wins", kPlain, {"lang/W.MKI", "lang/W.ASC"}, "lang/W.ASC"},
      {"plain caller: own form kept", kPlain, {"lang/W.MKI"}, "lang/W.MKI"},
      {"RIP wins over own form", kRip, {"lang/W.MKI", "lang/W.RIP"}, "lang/W.RIP"},
      {"no RIP for others", kAnsi, {"lang/W.RIP", "prog/W.ANS"}, "prog/W.ANS"},
      {"language before program", kAnsi, {"lang/W.ASC", "prog/W.ANS"}, "lang/W.ASC"},
      {"then the current directory", kAnsi, {"W.ANS", "text/W.ANS"}, "W.ANS"},
      {"then the BBS's text directory", kAnsi, {"text/W.ASC"}, "text/W.ASC"},
      {"then the bare name", kAnsi, {"W"}, "W"},
      {"ANSI not for a plain caller", kPlain, {"prog/W.ANS"}, ""},
      {"a directory is no file", kAnsi, {"prog/W.ANS/", "prog/W.ASC"}, "prog/W.ASC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* dir : {"lang", "prog", "text"}) {
      // Files of an earlier row could win the search, so the three directories are rebuilt. The
      // node's own directory holds them and stays, so its two possible files are removed by name.
      std::filesystem::remove_all(Dir() + dir);
      node.MakeDirectory(dir);
    }
    std::filesystem::remove(Dir() + "W.ANS");
    std::filesystem::remove(Dir() + "W");
    for (const std::string& file : c.present) {
      // A trailing slash in the table asks for a directory of that name, to prove that the search
      // passes over it.
      if (file.back() == '/') {
        node.MakeDirectory(file);
      } else {
        node.WriteFile(file, "x");
      }
    }
    // A RIP caller counts as an ANSI caller too; the record's RIP mode alone tells the two apart.
    rt->flags.ansiCaller = c.caller == kAnsi || c.caller == kRip;
    rt->flags.avatarCaller = c.caller == kAvatar;
    rt->exitInfo.record.SetU8(ExitInfoRecord::kRipMode, c.caller == kRip);
    std::string chosen = rt->display.FindDisplayFile("W");
    // A hit in the current directory comes back as a relative name and is completed here. An empty
    // result stays empty, as it means nothing was found.
    if (!chosen.empty() && chosen[0] != '/') chosen = Dir() + chosen;
    if (c.chosen.empty()) {
      EXPECT_EQ(chosen, "");
    } else {
      // Compared as paths, so a doubled slash from joining makes no difference.
      EXPECT_EQ(std::filesystem::path(chosen), std::filesystem::path(Dir() + c.chosen));
    }
  }
}

TEST_F(Display, ANameWithADotIsOpenedOnlyAsItIs) {
  node.WriteFile("prog/NEWS.TXT.ANS", "x");
  // The dot rules out the added extensions, so the .ANS file in the program directory is not
  // considered.
  EXPECT_EQ(rt->display.FindDisplayFile("NEWS.TXT"), "");
  node.WriteFile("NEWS.TXT", "news");
  EXPECT_EQ(Show("NEWS.TXT"), DisplayFiles::kSentToEnd);
  EXPECT_EQ(TakeSent(), "news");
}

TEST_F(Display, NotFoundSendsNothingAndLeavesNoDisplayBehind) {
  EXPECT_EQ(Show("NOTHERE"), DisplayFiles::kNotFound);
  EXPECT_EQ(TakeSent(), "");
  EXPECT_FALSE(rt->display.displayActive);
}

TEST_F(Display, PagesEndWithTheMorePrompt) {
  node.WriteFile("prog/W.ANS", Lines(30));
  // Of the 30 lines, 23 fill the first page and 7 remain, so a single accepted answer is enough.
  CallerSends("xY");  // x is no answer; Y shows the next page
  EXPECT_EQ(Show("W"), DisplayFiles::kSentToEnd);
  const std::string sent = TakeSent();
  const std::size_t more = sent.find("Continue? [Yes/no/=]");
  ASSERT_NE(more, std::string::npos);
  EXPECT_EQ(Count(sent.substr(0, more), "\n"), 23);
  // The prompt is rubbed out with one "\b \b" per shown character.
  EXPECT_EQ(Count(sent, "\b \b"), 20);
  EXPECT_NE(sent.find("line 30\r\n"), std::string::npos);
  EXPECT_FALSE(rt->display.displayActive);
}

// With 23 lines a page, 80 lines stop after 23, 46 and 69, hence three prompts. The non-stop key
// leaves only the first one, and n ends the display there with result 2. The last row needs its
// explicit length because the string starts with a zero byte; that byte and the H after it answer
// nothing, and y and two Enters serve the three prompts.
TEST_F(Display, MorePromptAnswers) {
  struct Case {
    std::string keys;
    uint8_t result;
    int prompts;
    bool toTheEnd;
  } cases[] = {
      {"\r\r\r", 0, 3, true},
      {"=", 0, 1, true},
      {"n", 2, 1, false},
      {std::string("\0Hy\r\r", 5), 0, 3, true},
  };
  node.WriteFile("prog/W.ANS", Lines(80));
  for (const Case& c : cases) {
    CallerSends(c.keys);
    EXPECT_EQ(Show("W"), c.result) << c.keys;
    const std::string sent = TakeSent();
    EXPECT_EQ(Count(sent, "Continue?"), c.prompts) << c.keys;
    EXPECT_EQ(sent.find("line 80\r\n") != std::string::npos, c.toTheEnd) << c.keys;
    EXPECT_FALSE(rt->display.displayActive);
    // Keys left unread would answer the next row's prompts.
    rt->input.remoteKeys.clear();
  }
}

// A language's prompt of fewer than four characters keeps its own keys.
TEST_F(Display, AShortMorePromptIsAnsweredWithItsOwnKeys) {
  struct Case {
    std::string prompt, keys;
    uint8_t result;
    bool secondPage;
  } cases[] = {
      {"JN=", "jn", DisplayFiles::kAnsweredNo, true},  // j is its yes
      {"JN=", "yn", DisplayFiles::kAnsweredNo, false},
      {"JN", "=jn", DisplayFiles::kAnsweredNo, true},   // it has no non-stop key
      {"J", "ny\r\r", DisplayFiles::kSentToEnd, true},  // Enter is the first key
  };
  node.WriteFile("prog/W.ANS", Lines(50));
  for (const Case& c : cases) {
    node.WriteFile("P.RAL", RalFileWith(68, {0, c.prompt}));
    // If the file did not open, the row would not be testing its own prompt, so the test stops
    // here.
    ASSERT_EQ(rt->prompts.OpenPromptFile(files, Dir() + "P.RAL"), 0);
    CallerSends(c.keys);
    EXPECT_EQ(Show("W"), c.result) << c.prompt << " " << c.keys;
    const std::string sent = TakeSent();
    EXPECT_EQ(sent.find("line 30\r\n") != std::string::npos, c.secondPage) << c.prompt;
    EXPECT_EQ(sent.find("Continue?"), std::string::npos) << c.prompt;
    EXPECT_EQ(sent.find('\b'), std::string::npos) << "nothing shown, nothing rubbed out";
    rt->input.remoteKeys.clear();
    rt->prompts.ClosePromptFile();
  }
}

TEST_F(Display, LongLinesCountAsTheRowsTheyFill) {
  // A line of 80 characters with its line end fills two rows; so does one
  // of 79, whose carriage return comes while the column is at the edge.
  for (int width : {79, 80}) {
    node.WriteFile("prog/W.ANS",
                   std::string(static_cast<std::size_t>(width), 'a') + "\r\n" + Lines(30));
    CallerSends("n");
    EXPECT_EQ(Show("W"), DisplayFiles::kAnsweredNo);
    const std::string sent = TakeSent();
    // The wide line takes two of the 23 rows but has one line feed; with 21 short lines that makes
    // 22 line feeds before the prompt.
    EXPECT_EQ(Count(sent.substr(0, sent.find("Continue?")), "\n"), 22) << width;
  }
}

TEST_F(Display, PagingOffSendsEverythingInBlocks) {
  std::string art;
  // These are all high bytes with no control codes among them, so the output must match the file
  // byte for byte.
  for (int i = 0; i < 2000; ++i) art += static_cast<char>(i % 256 == 0x60 ? 0xDB : 0xB0 + i % 3);
  art += std::string(10 * 1024, 'x') + "\r\n";
  node.WriteFile("prog/ART.ANS", art);
  EXPECT_EQ(Show("ART", "", false), DisplayFiles::kSentToEnd);
  EXPECT_EQ(TakeSent(), art);
  // An empty file still counts as found and sent to its end, unlike a missing one.
  node.WriteFile("prog/EMPTY.ANS", "");
  EXPECT_EQ(Show("EMPTY"), DisplayFiles::kSentToEnd);
  EXPECT_EQ(TakeSent(), "");
}

// The line takes 3 ms to drain; the display looks again soon instead of
// sleeping to the next tick.
TEST_F(Display, TheEndWaitsForTheLineOnlyAboutAsLongAsItDrains) {
  node.WriteFile("prog/ART.ANS", "art");
  // Anything sent now leaves the output marked as not empty, until the wait callback sees the
  // clock reach drainsAt.
  line.sendsFillTheBuffer = true;
  int64_t drainsAt = 0;
  clock.onWait = [&] {
    if (clock.msSinceMidnight >= drainsAt) line.outputEmpty = true;
  };
  const int64_t start = clock.msSinceMidnight;
  // The callback captured this variable by reference, so setting it after the start time is read
  // still takes effect.
  drainsAt = start + 3;
  EXPECT_EQ(Show("ART", "", false), DisplayFiles::kSentToEnd);
  EXPECT_TRUE(line.outputEmpty);
  // Three milliseconds of draining plus a few for the next look; a sleep to the next tick could
  // take up to about 55.
  EXPECT_LE(clock.msSinceMidnight - start, 7);
}

TEST_F(Display, AStopKeyEndsATopLevelDisplayWithItsCode) {
  node.WriteFile("prog/W.ANS", Lines(10));
  // The key is already queued when the display starts, so it ends before the first byte is sent.
  CallerSends("s");
  EXPECT_EQ(Show("W", "sS"), 's');
  EXPECT_EQ(TakeSent(), "");
  // The stop keys belong to this display only; left in place, they would act on later output.
  EXPECT_TRUE(rt->input.stopKeys.empty());
  EXPECT_FALSE(rt->display.displayActive);
}

TEST_F(Display, ACodeInADisplayShowsANestedOne) {
  // The code runs from the control byte to the bar, and the text after it resumes once the nested
  // file has been sent.
  node.WriteFile("prog/OUTER.ANS", "a\x0b!INNER|c");
  node.WriteFile("prog/INNER.ANS", "b");
  EXPECT_EQ(Show("OUTER", "sS"), DisplayFiles::kSentToEnd);
  EXPECT_EQ(TakeSent(), "abc");
  // Outside any display the code shows a top-level one.
  rt->out.Write("\x0b!INNER|");
  EXPECT_EQ(TakeSent(), "b");
  EXPECT_FALSE(rt->display.displayActive);
}

// A name or command left open at a file's end is finished by what follows,
// as a code split across two writes is.
TEST_F(Display, ACollectionOpenAtTheFilesEndRunsOnIntoTheTextAfter) {
  // The name breaks off after NE. The later write supplies WS and the closing bar, so NEWS is
  // shown between the a and the text.
  node.WriteFile("prog/CUT.ANS", "a\x0b!NE");
  node.WriteFile("prog/NEWS.ANS", "news");
  EXPECT_EQ(Show("CUT"), DisplayFiles::kSentToEnd);
  rt->out.Write("WS|text");
  EXPECT_EQ(TakeSent(), "anewstext");
  EXPECT_FALSE(rt->display.displayActive);
  // A command line goes on collecting in the same way.
  rt->config.configRecord.SetU8(ConfigRecord::kControlXEnabled, 1);
  // The literal is split because the d of door is a hex digit and would otherwise be read as part
  // of the \x18 escape.
  node.WriteFile("prog/RUN.ANS",
                 "b\x18"
                 "door.exe ");
  EXPECT_EQ(Show("RUN"), DisplayFiles::kSentToEnd);
  // The text joins the unfinished command line, so it is not sent, and the code reader stays busy
  // with no end mark seen.
  rt->out.Write("/n");
  EXPECT_EQ(TakeSent(), "b");
  EXPECT_FALSE(rt->codes.Idle());
}

TEST_F(Display, ADisplayThatNamesItselfEnds) {
  node.WriteFile("prog/LOOP.ANS", "x\x0b!LOOP|");
  EXPECT_EQ(Show("LOOP"), DisplayFiles::kSentToEnd);
  // Each level sends its x before its code opens the next, so the count of x is the depth reached
  // when the limit refuses another.
  EXPECT_EQ(TakeSent(), std::string(DisplayFiles::kNestingLimit, 'x'));
  EXPECT_FALSE(rt->display.displayActive);
}

TEST_F(Display, AnotherNodesMessageShowsNoFileAndRunsNothing) {
  rt->config.configRecord.SetU8(ConfigRecord::kMultiLine, 1);
  // Commands are switched on, so the one in the message is refused for where it came from and not
  // because of this setting.
  rt->config.configRecord.SetU8(ConfigRecord::kControlXEnabled, 1);
  rt->config.systemDirectory = Dir();
  rt->drop.nodeNumber = 3;
  node.WriteFile("prog/SECRET.ANS", "secret");
  // Both codes vanish up to and including their bars, which joins the rest into "hithere".
  node.WriteFile("NODE3.RA", "hi\x0b!SECRET|\x18rm -rf ~|there\r\n");
  // Clearing the screen is what picks up the waiting message for node 3.
  rt->term.ClearScreen();
  const std::string sent = TakeSent();
  EXPECT_NE(sent.find("hithere"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("secret"), std::string::npos);
  EXPECT_EQ(sent.find("rm"), std::string::npos);
  // The sysop's own text may still show it.
  rt->out.Write("\x0b!SECRET|");
  // The same code works again here, so the refusal covers the message alone and ends with it.
  EXPECT_EQ(TakeSent(), "secret");
}

}  // namespace
}  // namespace moki::testing
