// The language's prompt file: records read at their offsets, the fallbacks
// of session start with their messages, and GetPrompt on top of the file.
#include <gtest/gtest.h>

#include "fakes/node_fixture.h"
#include "fakes/ral_file.h"
#include "runtime/services/prompt_file.h"

namespace moki::testing {
namespace {

constexpr const char* kTryOne = "Unable to use requested .RAL file. Trying language 1.\r\n";
constexpr const char* kNoFile =
    "WARNING: Unable to open any .RAL file. Some text may be suppressed!";

class LanguageTest : public NodeFixture {
 protected:
  // A Language.Ra whose records name the given prompt files.
  void WriteLanguages(const std::vector<std::pair<std::string, std::string>>& names) {
    // Each record is 466 bytes: the name at 0, the prompt file at 22, the text path at 144. The
    // order in the list gives the language number, counted from 1.
    std::string file;
    for (const auto& [name, promptFile] : names) {
      Bytes record(466);
      record.Str(0, name).Str(22, promptFile).Str(144, "C:\\TXT\\" + name);
      file += record.data;
    }
    node.WriteFile("Language.Ra", file);
  }
  // As at session start, where the sysop's notices reach the log.
  void Open(uint8_t callerLanguage) {
    rt->log.HoldSysopNotices();
    rt->log.WriteHeldSysopNotices();
    // Directory and language must be set before OpenPromptFile, which takes no arguments and finds
    // both through the runtime.
    rt->kit.startDirectory = Dir();
    rt->exitInfo.record.SetLanguage(callerLanguage);
    rt->language.OpenPromptFile();
  }
  std::string LogText() { return node.ReadFile("MOKI.LOG"); }
  void LogHere() { rt->config.configRecord.SetLogFileName(Dir() + "MOKI.LOG"); }
};

TEST_F(LanguageTest, CallersLanguageGivesItsPrompts) {
  WriteLanguages({{"English", "ENG.RAL"}, {"Deutsch", "DEU.RAL"}});
  node.WriteFile("ENG.RAL", RalFileWith(68, {0, "YN= Continue?"}));
  node.WriteFile("DEU.RAL", RalFileWith(68, {0, "JN= Weiter?"}));
  Open(2);
  EXPECT_EQ(rt->language.record.Name(), "Deutsch");
  EXPECT_EQ(rt->language.record.TextPath(), "C:\\TXT\\Deutsch");
  EXPECT_EQ(rt->prompts.PromptCount(), 68);
  EXPECT_EQ(rt->prompts.GetPrompt(68), "JN= Weiter?");
  EXPECT_EQ(rt->exitInfo.record.Language(), 2);
  EXPECT_EQ(notices.text, "");
  EXPECT_EQ(clock.sleptMs, 0);
}

TEST_F(LanguageTest, FallbacksInOrderWithTheirMessages) {
  // The rows go down the fallbacks: the caller's language, language 1, the default file, no file.
  // languageAfter keeps the caller's number while language 1 stands in (3 stays 3), turns 0 into
  // 1, and is 0 once the record is Default. The wait does not grow with each message: the first
  // two together cost 1000 ms, and the final warning brings it to 2000.
  struct Case {
    const char* what;
    uint8_t language;
    std::vector<std::pair<std::string, std::string>> languages;
    bool defaultFileThere;
    const char* name;
    uint8_t languageAfter;
    std::string messages;
    int64_t sleptMs;
    bool logged;
  } cases[] = {
      {"language 0 is language 1", 0, {{"One", "ONE.RAL"}}, false, "One", 1, "", 0, false},
      {"beyond the file's end", 3, {{"One", "ONE.RAL"}}, false, "One", 3, kTryOne, 1000, false},
      {"prompt file missing",
       2,
       {{"One", "ONE.RAL"}, {"Two", "GONE.RAL"}},
       false,
       "One",
       2,
       kTryOne,
       1000,
       false},
      {"language 1 unusable too",
       2,
       {{"One", "GONE.RAL"}, {"Two", "GONE.RAL"}},
       true,
       "Default",
       0,
       std::string(kTryOne) + "Unable to use language 1. Trying  ENGLISH.RAL \r\n",
       1000,
       false},
      {"no Language.Ra, no default file",
       1,
       {},
       false,
       "Default",
       0,
       std::string(kTryOne) + "Unable to use language 1. Trying  ENGLISH.RAL \r\n" + kNoFile +
           "\r\n",
       2000,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows share one directory, so runtime, notices, clock and files are put back first; an
    // ENGLISH.RAL left by the fourth row would keep the last row from its warning.
    rt = std::make_unique<Runtime>(platform);
    notices.text.clear();
    clock.sleptMs = 0;
    node.WriteFile("MOKI.LOG", "");
    LogHere();
    if (c.languages.empty()) {
      std::remove((Dir() + "Language.Ra").c_str());
    } else {
      WriteLanguages(c.languages);
    }
    node.WriteFile("ONE.RAL", RalFileWith(3, {0, "from one"}));
    std::remove((Dir() + "ENGLISH.RAL").c_str());
    if (c.defaultFileThere) node.WriteFile("ENGLISH.RAL", RalFileWith(3, {0, "default"}));
    // Blanks around the default name are the sysop's slip, not part of it.
    rt->language.defaultPromptFile = " ENGLISH.RAL ";
    Open(c.language);
    EXPECT_EQ(rt->language.record.Name(), c.name);
    EXPECT_EQ(rt->exitInfo.record.Language(), c.languageAfter);
    // The message shows the default name with its blanks, hence the two spaces before ENGLISH.RAL,
    // though the file is found without them.
    EXPECT_EQ(notices.text, c.messages);
    EXPECT_EQ(clock.sleptMs, c.sleptMs);
    EXPECT_EQ(LogText().find(kNoFile) != std::string::npos, c.logged) << LogText();
    // The files written here hold three prompts, so 68 lies beyond them and gives the built-in
    // text in each row, even with no file open.
    const bool anyFile = std::string(c.name) != "Default" || c.defaultFileThere;
    EXPECT_EQ(rt->prompts.PromptCount(), anyFile ? 3 : 0);
    EXPECT_EQ(rt->prompts.GetPrompt(68), "YN= Continue? [Yes/no/=]");
  }
}

TEST_F(LanguageTest, WithoutWarningsNothingIsShownWaitedOrLogged) {
  LogHere();
  rt->language.showLanguageWarnings = false;
  // The fallbacks still run to their end, as language 0 and the count of 0 show; the switch
  // silences the messages, the waits and the log.
  Open(4);
  EXPECT_EQ(notices.text, "");
  EXPECT_EQ(clock.sleptMs, 0);
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(rt->exitInfo.record.Language(), 0);
  EXPECT_EQ(rt->prompts.PromptCount(), 0);
}

TEST_F(LanguageTest, ShortLanguageFileHasOnlyItsWholeRecords) {
  // One whole record and half of a second: language 2 is not there.
  Bytes record(466);
  record.Str(0, "One").Str(22, "ONE.RAL");
  // 666 bytes hold one record of 466; language 2 would need 932, so language 1 stands in.
  node.WriteFile("Language.Ra", record.data + std::string(200, 'x'));
  node.WriteFile("ONE.RAL", RalFileWith(1, {0, "x"}));
  rt->language.showLanguageWarnings = false;
  Open(2);
  EXPECT_EQ(rt->language.record.Name(), "One");
}

TEST_F(LanguageTest, PromptFileIsTheSessionsUntilExit) {
  WriteNode();
  WriteLanguages({{"One", Dir() + "ONE.RAL"}});
  node.WriteFile("ONE.RAL", RalFileWith(69, {0, "Chat now"}));
  RunSession([&] {
    EXPECT_EQ(rt->prompts.PromptCount(), 69);
    EXPECT_EQ(rt->kit.chatEnterText, "Chat now");
  });
  // The runtime lives on after the session, but the prompts of its file are gone.
  EXPECT_EQ(rt->prompts.PromptCount(), 0);
}

// A prompt file laid out by hand, byte by byte at the places it names.
class PromptRecords : public LanguageTest {
 protected:
  void Use(const std::string& file) {
    node.WriteFile("P.RAL", file);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(rt->prompts.OpenPromptFile(files, Dir() + "P.RAL"), 0);
  }
};

TEST_F(PromptRecords, StoredPlacesSkipOneByteInEveryTwoHundredFiftySix) {
  // The position is the stored place less one for each full 256 in it: 300 - 1 = 299, 255 - 0 =
  // 255, 512 - 2 = 510.
  EXPECT_EQ(PromptPosition(300), 299u);
  EXPECT_EQ(PromptPosition(255), 255u);
  EXPECT_EQ(PromptPosition(512), 510u);
  // Prompt 1 at stored place 300 (position 299), prompt 2 at 512 (510).
  std::string file(600, '\0');
  // The count comes first, then one word for each prompt's place; at that place stands the colour
  // byte, and the text follows. Prompt 1 therefore has its text from 300 up to prompt 2 at 510,
  // and the zeros after First are filler.
  PutWord(file, 0, 2);
  PutWord(file, 2, 300);
  PutWord(file, 4, 512);
  file[299] = 0;
  file.replace(300, 5, "First");
  file[510] = 0;
  file.replace(511, 6, "Second");
  // 511 + 6 = 517: nothing follows Second, so only the file's end can mark where it stops.
  file.resize(517);
  Use(file);
  EXPECT_EQ(rt->prompts.GetPrompt(1), "First");   // padding bytes 0 dropped
  EXPECT_EQ(rt->prompts.GetPrompt(2), "Second");  // the last runs to the end
}

TEST_F(PromptRecords, ColoursAndKeyLists) {
  // A stored colour of 0, or usePromptColours off, adds no colour code. After a key list such as
  // "YN= " the code goes behind the list, but a bare "YN=" has no text after it and is coloured
  // whole. Bytes 0 and 0xFF are dropped from the ends, while a 0 inside stays. A prompt left empty
  // gives the built-in text for 71 when its colour is 0.
  struct Case {
    StoredPrompt stored;
    bool colours;
    std::string text;
  } cases[] = {
      {{14, "Hello"},
       true,
       "\x60"
       "A14:Hello"},
      {{14, "Hello"}, false, "Hello"},
      {{0, "Hello"}, true, "Hello"},
      {{14, "YN= Continue?\xff"},
       true,
       "YN= \x60"
       "A14:Continue?"},
      {{14, "YN=\xff"},
       true,
       "\x60"
       "A14:YN="},
      {{14, std::string("\0\xff\0", 3)},
       true,
       "\x60"
       "A14:"},
      {{0, std::string("\0\xff\0", 3)}, true, "Sysop chat mode ended"},
      {{0, std::string("a\0b\xff", 4)}, true, std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    Use(RalFileWith(71, c.stored));
    rt->prompts.usePromptColours = c.colours;
    EXPECT_EQ(rt->prompts.GetPrompt(71), c.text) << c.stored.text;
  }
}

TEST_F(PromptRecords, NumbersOutsideTheFileGiveDefaultsOrNothing) {
  Use(RalFile({{0, "one"}, {0, "two"}}));
  EXPECT_EQ(rt->prompts.GetPrompt(0), "");
  EXPECT_EQ(rt->prompts.GetPrompt(2), "two");
  // 3 has no built-in text and gives nothing, while 68, also outside this two-prompt file, has
  // one.
  EXPECT_EQ(rt->prompts.GetPrompt(3), "");
  EXPECT_EQ(rt->prompts.GetPrompt(68), "YN= Continue? [Yes/no/=]");
}

TEST_F(PromptRecords, DamagedFilesGiveEmptyTextsAndNoHarm) {
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"count beyond the table", std::string("\x50\x00\x06\x00", 4)},
      {"place beyond the end",
       std::string("\x46\x00", 2) + std::string(138, '\0') + std::string("\xff\xf0\x00\x00", 4)},
      {"text cut short",
       [] {
         std::string f = RalFile({{0, std::string(68, 'x')}, {0, "y"}});
         // Offset 4 holds the place of prompt 2, which also marks where prompt 1 ends. Moved 40
         // bytes past the file, it makes prompt 1 longer than what is there, and the answer is an
         // empty text, not a part of it.
         PutWord(f, 4, StoredPlaceFor(static_cast<uint32_t>(f.size()) + 40));
         return f;
       }()},
  };
  for (const Case& c : cases) {
    Use(c.file);
    EXPECT_EQ(rt->prompts.GetPrompt(1), "") << c.what;
    // The session goes on: the next prompt is read afresh.
    EXPECT_EQ(rt->prompts.GetPrompt(0), "") << c.what;
  }
}

TEST_F(PromptRecords, PromptFileShorterThanItsCountIsARunTimeErrorAtStart) {
  WriteNode();
  WriteLanguages({{"One", Dir() + "ONE.RAL"}});
  // One byte is too short for the two-byte count. Damage further in gives empty prompts, but this
  // ends the session with 100.
  node.WriteFile("ONE.RAL", "\x01");
  EXPECT_EQ(RunSession(), 100);
}

}  // namespace
}  // namespace moki::testing
