// The text codes: code text in, what the caller receives in each emulation
// and what the local screen shows; the fact tables; the translator alone for
// codes that run commands or show files.
#include "runtime/screen/code_translator.h"

#include <gtest/gtest.h>

#include "fakes/ral_file.h"
#include "runtime/screen/caller_fixture.h"

namespace moki::testing {
namespace {

using Codes = CallerFixture;

// Feeds code text to the runtime's output and compares what the caller receives in each emulation,
// where the local cursor ends up and what text the fact tables give. The later tests run the
// translator alone against a recorder, to see which commands, files and waits it asks for. Codes
// either start with a grave accent and close with a colon, or start with a control byte. Connect
// binds the output channel, so the runtime tests call it before they write.
const std::string G = "\x60";  // the grave accent

// Colour 14 is 0x0E, which goes out as 1;33 in ANSI, as ^V ^A 0x0E in AVATAR and as nothing in
// plain. F12 and then B1 give 0x0C and 0x1C, because the background takes the high four bits: 1 *
// 16 + 12. D45,20 is character 45, the dash, 20 times; AVATAR sends that as one repeat command
// with the count 0x14. Text that turns out to be no code comes back unchanged.
TEST_F(Codes, GraveCodesPerEmulation) {
  struct Case {
    std::string in;
    std::string ansi, avatar, plain;
  } cases[] = {
      {G + "A14:", "\x1b[1;33m", std::string("\x16\x01\x0e", 3), ""},
      {G + "a14:", "\x1b[1;33m", std::string("\x16\x01\x0e", 3), ""},
      {G + G, G, G, G},
      {G + "5", G + "5", G + "5", G + "5"},
      {G + "Q", G + "Q", G + "Q", G + "Q"},
      {G + "A1\r\n", G + "A1\r\n", G + "A1\r\n", G + "A1\r\n"},
      {G + "A1" + G, G + "A1" + G, G + "A1" + G, G + "A1" + G},
      {G + "D45,20:", std::string(20, '-'), "\x19-\x14", std::string(20, '-')},
      {G + "D65:", "A", "A", "A"},
      {G + "F12:" + G + "B1:", "\x1b[1;31m\x1b[44m", std::string("\x16\x01\x0c\x16\x01\x1c", 6),
       ""},
      {"y" + G + "C:x", "yx", "yx", "yx"},
      // Ten characters at most: a longer code is only text.
      {G + "X+0000001:", G + "X+0000001:", G + "X+0000001:", G + "X+0000001:"},
  };
  for (Emulation mode : {Emulation::kAnsi, Emulation::kAvatar, Emulation::kPlain}) {
    for (const Case& c : cases) {
      // A new runtime for each case keeps a colour or a half-read code from carrying over into the
      // next one.
      rt = std::make_unique<Runtime>(platform);
      Connect(mode);
      rt->out.Write(c.in);
      const std::string& expected = mode == Emulation::kAnsi     ? c.ansi
                                    : mode == Emulation::kAvatar ? c.avatar
                                                                 : c.plain;
      EXPECT_EQ(TakeSent(), expected) << c.in << " emulation " << static_cast<int>(mode);
    }
  }
}

// A sign makes a value relative to the start at column 10, row 5; without one it is absolute.
// Results below 1 are held at 1: G-2,-9 gives column 10 - 2 = 8, and row 5 - 9 = -4 becomes 1. G20
// names no row, so the row stays 5.
TEST_F(Codes, CursorCodesMoveBothScreens) {
  struct Case {
    std::string in;
    int column, row;
  } cases[] = {
      {G + "G+0,+1:", 10, 6}, {G + "X-100:", 1, 5},  {G + "Y+3:", 10, 8}, {G + "G3,4:", 3, 4},
      {G + "X0:", 1, 5},      {G + "G-2,-9:", 8, 1}, {G + "G20:", 20, 5},
  };
  Connect(Emulation::kAnsi);
  for (const Case& c : cases) {
    Place(10, 5);
    rt->out.Write(c.in);
    EXPECT_EQ(rt->localScreen.WhereX(), c.column) << c.in;
    EXPECT_EQ(rt->localScreen.WhereY(), c.row) << c.in;
  }
  Place(10, 5);
  // Drops what the cases above sent, so that the next comparison sees one move only.
  TakeSent();
  rt->out.Write(G + "G+0,+1:");
  EXPECT_EQ(TakeSent(), "\x1b[1B");
}

// Each code is cut in the middle, so the part already collected has to last from one write to the
// next.
TEST_F(Codes, CodesSplitAcrossWritesStillAct) {
  Connect(Emulation::kAnsi);
  rt->out.Write(G + "A1");
  rt->out.Write("4:x\x0b");
  // Finished by the E of the next write, this asks for background 1 and foreground 14. Yellow is
  // already set by A14, so only the background, 44, is sent; on a fresh runtime the same code
  // sends 1;33;44.
  rt->out.Write("[1");
  rt->out.Write("Ey\x0b]11");
  rt->out.Write("7");
  EXPECT_EQ(TakeSent(), "\x1b[1;33mx\x1b[44myON ");
  EXPECT_EQ(Row(1).substr(0, 5), "xyON ");
}

// A prompt number ends at its third digit, so the bar after ]118 is ordinary text and reaches the
// caller.
TEST_F(Codes, ControlCodes) {
  struct Case {
    std::string in;
    std::string sent;
  } cases[] = {
      {"\x0b[1E", "\x1b[1;33;44m"},
      {"\x0b]117", "ON "},
      {"\x0b]118|", "OFF|"},
      {"a\x07z", "a\az"},
      {"\x0b\\", "\x1b[K"},
      {"\x1a\x0bQ\x06~x", "x"},          // no entry: nothing, and no state left
      {"\x18rm -rf /|x", "rm -rf /|x"},  // ^X honoured only when the BBS allows it
  };
  for (const Case& c : cases) {
    rt = std::make_unique<Runtime>(platform);
    Connect(Emulation::kAnsi);
    rt->out.Write(c.in);
    EXPECT_EQ(TakeSent(), c.sent) << c.in;
  }
  // The bell rings at the caller's end only.
  Place(1, 1);
  rt->out.Write("a\x07z");
  EXPECT_EQ(Row(1).substr(0, 3), "az ");
}

// The prompt's colour 14 becomes a grave code in front of its text. An ANSI caller still gets that
// code as letters, which shows that a prompt's text does not go through the translator a second
// time.
TEST_F(Codes, APromptsTextIsNotTranslatedAgain) {
  node.WriteFile("P.RAL", RalFileWith(71, {14, "Chat"}));
  ASSERT_EQ(rt->prompts.OpenPromptFile(files, Dir() + "P.RAL"), 0);
  Connect(Emulation::kAnsi);
  rt->out.Write("\x0b]071");
  EXPECT_EQ(TakeSent(), G + "A14:Chat");
}

TEST_F(Codes, OptionsSwitchEachKindOff) {
  Connect(Emulation::kAnsi);
  rt->exitInfo.record.SetStr(ExitInfoRecord::kUserName, 35, "Ann");
  rt->codes.controlCodesEnabled = false;
  // The literal is split because A is a hex digit and would otherwise be read as part of the \x06
  // escape.
  const std::string controls =
      "\x06"
      "A\x0b]117\x17\x01";
  rt->out.Write(controls);
  EXPECT_EQ(TakeSent(), controls);  // and no wait for Enter
  rt->codes.controlCodesEnabled = true;
  // The two switches are independent: the grave code is now plain text, while ^F A still gives the
  // user's name.
  rt->codes.graveCodesEnabled = false;
  rt->out.Write(G +
                "A14:\x06"
                "A");
  EXPECT_EQ(TakeSent(), G + "A14:Ann");
}

TEST_F(Codes, CallerFacts) {
  ExitInfoRecord& r = rt->exitInfo.record;
  // The cases share one record and run in order, so earlier values stay: the second '>' finds the
  // name set for '=', and 'F' uses the date format set for '<'. Flags are shown lowest bit first,
  // so 5 (bits 0 and 2) reads X-X----- and 0x80 reads -------X.
  struct Case {
    char code;
    std::function<void()> set;
    std::string text;
  } cases[] = {
      {'W', [&] { r.SetStr(ExitInfoRecord::kUserName, 35, "JOHN SMITH"); }, "JOHN"},
      {'w', [&] { r.SetStr(ExitInfoRecord::kUserName, 35, "CHER"); }, "CHER"},
      {'U', [&] { r.SetTimeUsedToday(-5); }, "0"},
      {'O', [&] { r.SetU16(ExitInfoRecord::kSecurity, 100); }, "100"},
      {'H', [&] { r.SetU8(ExitInfoRecord::kFlags, 5); }, "X-X-----"},
      {'K', [&] { r.SetU8(ExitInfoRecord::kFlags + 3, 0x80); }, "-------X"},
      {'X', [&] { r.SetU8(ExitInfoRecord::kAttributes1, 0x08); }, "ON "},
      {'(', [&] { r.SetU8(ExitInfoRecord::kAttributes2, 0x7F); }, "OFF"},
      {'>', [] {}, "Nobody"},
      {'=', [&] { r.SetStr(ExitInfoRecord::kForwardTo, 35, "Bob"); }, "ON "},
      {'>', [] {}, "Bob"},
      {'<', [&] { r.SetU8(ExitInfoRecord::kDateFormat, 4); }, "DD-Mmm-YY"},
      {'F', [&] { r.SetStr(ExitInfoRecord::kLastCallDate, 8, "03-05-24"); }, "05-Mar-24"},
      {'\'', [&] { r.SetU8(ExitInfoRecord::kSex, 2); }, "Female"},
      {'?',
       [&] {
         r.SetS32(ExitInfoRecord::kDownloads, 9);
         // The expected 3 is 9 / (2 + 1). The added one is why a count of -1 would bring the
         // divisor to zero.
         r.SetS32(ExitInfoRecord::kUploads, 2);
       },
       "3"},
      // A damaged count of -1 uploads must not divide by zero.
      {'?', [&] { r.SetS32(ExitInfoRecord::kUploads, -1); }, "0"},
      {'\\', [&] { rt->language.record.SetName("Deutsch"); }, "Deutsch"},
      {'!', [&] { r.SetU8(ExitInfoRecord::kFCodeLetter, 'Z'); }, "Z"},
      {'#', [] {}, ""},
      {'~', [] {}, ""},
  };
  Connect(Emulation::kPlain);
  for (const Case& c : cases) {
    c.set();
    // The bar marks where the fact's text ends, so an empty text or a trailing space shows in the
    // comparison.
    rt->out.Write(std::string("\x06") + c.code + "|");
    EXPECT_EQ(TakeSent(), c.text + "|") << c.code;
    EXPECT_EQ(rt->codes.CodeText(CodeTranslator::kFactF, c.code), c.text) << c.code;
  }
}

TEST_F(Codes, SystemFactsAndTheirFiles) {
  clock.SetTime(14, 7, 9);  // a Tuesday, 5 March 2024
  ExitInfoRecord& r = rt->exitInfo.record;
  r.SetStr(ExitInfoRecord::kLastCaller, 35, "Zed");
  r.SetS32(ExitInfoRecord::kSystemCalls, 1234);
  r.SetU8(ExitInfoRecord::kDateFormat, 1);
  rt->drop.nodeNumber = 3;
  rt->config.configRecord.SetStr(ConfigRecord::kMessageBasePath, 80, Dir() + "msg");
  rt->kit.startDirectory = Dir();
  node.MakeDirectory("msg");
  const auto text = [&](char ch) { return rt->codes.CodeText(CodeTranslator::kFactK, ch); };
  // Asked before the files are written: a missing file counts as 0.
  EXPECT_EQ(text('C'), "0");  // no MsgInfo.Bbs yet
  EXPECT_EQ(text('H'), "0");
  // Three words, low byte first: 2, 0x0110 = 272 and 7, which D, E and C show in that order.
  node.WriteFile("msg/MsgInfo.Bbs", std::string("\x02\x00\x10\x01\x07\x00", 6));
  // H counts whole records of 1016 bytes, so the 5 bytes left over add nothing and the answer is
  // 3.
  node.WriteFile("msg/Users.Bbs", std::string(3 * 1016 + 5, 'u'));
  // Two records of 153 bytes. Groups are numbered from 1, so group 2 is the record at offset 153,
  // "Demos".
  Bytes groups(2 * 153);
  groups.Str(2, "Files").Str(153 + 2, "Demos");
  node.WriteFile("FGROUPS.RA", groups.data);
  r.SetU16(ExitInfoRecord::kFileGroup, 2);
  const std::pair<char, std::string> cases[] = {
      {'A', "1234"},    {'B', "Zed"}, {'C', "7"}, {'D', "2"},     {'E', "272"},
      {'G', "Tuesday"}, {'S', "Tue"}, {'H', "3"}, {'I', "14:07"}, {'J', "05-03-24 "},
      {'W', "03"},      {'N', "00"},  {'X', ""},  {'[', ""},      {'!', ""},
  };
  for (const auto& [code, expected] : cases) EXPECT_EQ(text(code), expected) << code;
  EXPECT_EQ(rt->codes.CodeText(CodeTranslator::kFactF, '#'), "Demos");
  r.SetU16(ExitInfoRecord::kFileGroup, 0);  // no such record
  EXPECT_EQ(rt->codes.CodeText(CodeTranslator::kFactF, '#'), "");
}

// A missing file reads as 0 in the test above, but one that is there and too short for its counts
// ends the session with run-time error 100.
TEST_F(Codes, ShortMessageInfoIsARunTimeError) {
  WriteNode();
  node.MakeDirectory("msg");
  node.WriteFile("msg/MsgInfo.Bbs", "\x01");
  rt->config.configRecord.SetStr(ConfigRecord::kMessageBasePath, 80, Dir() + "msg");
  EXPECT_EQ(RunSession([&] {
              rt->config.configRecord.SetStr(ConfigRecord::kMessageBasePath, 80, Dir() + "msg");
              rt->out.Write(
                  "\x0b"
                  "C");
            }),
            100);
}

// The translator alone, on actions that only record what they were asked.
class Recorded : public CodeActions {
 public:
  // Calls are kept in the order they came, so a comparison checks the order as well as the text.
  std::vector<std::string> log;
  bool controlX = true;
  bool ColourCaller() const override { return true; }
  void SetAttribute(uint8_t a) override { log.push_back("attr " + std::to_string(a)); }
  // The empty bodies here leave no entry, so an empty log says nothing about these calls.
  void SetForeground(uint8_t) override {}
  void SetBackground(uint8_t) override {}
  void HighIntensity() override {}
  void LowIntensity() override {}
  void ClearToEol() override {}
  void ClearScreen() override { log.push_back("clear"); }
  int CursorColumn() const override { return 1; }
  int CursorRow() const override { return 1; }
  void MoveCursor(uint8_t, uint8_t) override {}
  void SendRepeated(char, uint8_t) override {}
  void WaitForEnter() override { log.push_back("enter"); }
  void BeepCaller() override {}
  void WaitOneSecond() override { log.push_back("second"); }
  void HangUp() override { log.push_back("hang up"); }
  bool ControlXEnabled() const override { return controlX; }
  void ShowDisplayFile(const PString& name) override { log.push_back("show " + name); }
  void RunCommand(const PString& line) override { log.push_back("run " + line); }
  PString Prompt(uint16_t n) override { return "<" + std::to_string(n) + ">"; }
  // Answers 'A' alike for both fact tables and gives every other letter an empty text.
  PString FactText(char, char ch) const override { return ch == 'A' ? "Ann" : ""; }
};

// One character may give back nothing, itself or a longer text. What is still open stays in the
// translator, so a later Feed goes on from there.
std::string Feed(CodeTranslator& t, std::string_view text) {
  std::string out;
  for (char c : text) out += t.TranslateChar(c);
  return out;
}

// With trust off, a command or file name is still collected up to its bar and then dropped, so its
// letters never show; facts and clear screen go on working. With trust on but ^X off, only the ^X
// byte is lost and the rest is text. Of 85 characters the first 80 are used and the other 5
// vanish.
TEST(Translator, CommandsAndFilesRunOnlyFromTrustedText) {
  struct Case {
    const char* what;
    bool trusted, controlX;
    std::string in;
    std::string out;
    std::vector<std::string> log;
  } cases[] = {
      {"sysop's text",
       true,
       true,
       "a\x18"
       "door.exe /n|b\x0b!NEWS|c",
       "abc",
       {"run door.exe /n", "show NEWS"}},
      {"untrusted",
       false,
       true,
       "a\x18"
       "door.exe|b\x0b!NEWS|c\x06"
       "A\x0c",
       "abcAnn",
       {"clear"}},
      {"untrusted, ^X off",
       false,
       false,
       "a\x18"
       "door.exe|b",
       "ab",
       {}},
      {"trusted, ^X off",
       true,
       false,
       "a\x18"
       "door.exe|b",
       "adoor.exe|b",
       {}},
      {"long command cut",
       true,
       true,
       "\x18" + std::string(85, 'c') + "|x",
       "x",
       {"run " + std::string(80, 'c')}},
      {"long name cut",
       true,
       true,
       "\x0b!" + std::string(85, 'n') + "|x",
       "x",
       {"show " + std::string(80, 'n')}},
      {"waits",
       true,
       true,
       "\x01\x17\x0b"
       "x",
       "",
       {"enter", "second", "hang up"}},
  };
  for (const Case& c : cases) {
    Recorded actions;
    actions.controlX = c.controlX;
    CodeTranslator t(actions);
    // Trust is set before any text goes in, because a change of trust ends a collection that is
    // still open.
    t.SetTrusted(c.trusted);
    EXPECT_EQ(Feed(t, c.in), c.out) << c.what;
    EXPECT_EQ(actions.log, c.log) << c.what;
  }
}

TEST(Translator, AChangeOfTrustEndsAnOpenCollectionUnacted) {
  Recorded actions;
  CodeTranslator t(actions);
  Feed(t,
       "\x18"
       "del ");  // the sysop's text leaves a command open
  t.SetTrusted(false);
  // Nothing is being collected any more, so the rest of the command comes out as text, bar
  // included.
  EXPECT_EQ(Feed(t, "*.*|x"), "*.*|x");
  Feed(t, "\x0b!SECRET");  // a message leaves a file name open
  t.SetTrusted(true);
  EXPECT_EQ(Feed(t, "|y"), "|y");
  // One check for both directions: neither the command nor the file name may have been acted on.
  EXPECT_TRUE(actions.log.empty());
}

}  // namespace
}  // namespace moki::testing
