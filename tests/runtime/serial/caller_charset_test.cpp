// The caller's character set at session start: the sysop's setting read,
// and what each choice does with each kind of caller, the question put to
// an ANSI caller's terminal and its answers among them.
#include "runtime/serial/caller_charset.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "platform/serial/line_fixture.h"

namespace moki {
namespace {

using testing::FakePlatform;

TEST(CharsetSetting, ReadFromTheEnvironment) {
  struct {
    const char* text;  // nullptr: unset
    std::optional<CharsetChoice> choice;
    std::string unknown;
  } const cases[] = {
      {nullptr, std::nullopt, ""},
      {"", std::nullopt, ""},
      {"  ", std::nullopt, ""},
      {"cp437", CharsetChoice::kCp437, ""},
      {"UTF8", CharsetChoice::kUtf8, ""},
      {"utf-8", CharsetChoice::kUtf8, ""},
      {" UTF-8 ", CharsetChoice::kUtf8, ""},
      {"Auto", CharsetChoice::kAuto, ""},
      {"latin1", CharsetChoice::kCp437, "latin1"},
  };
  for (const auto& c : cases) {
    MapEnvironment env;
    if (c.text) env.values["MOKI_CHARSET"] = c.text;
    const CharsetSetting setting = ReadCharsetSetting(env);
    EXPECT_EQ(setting.choice, c.choice) << (c.text ? c.text : "unset");
    EXPECT_EQ(setting.unknown, c.unknown);
  }
}

// The settings file's charset applies where MOKI_CHARSET says nothing; the
// setting knows where it came from.
TEST(CharsetSetting, TheEnvironmentWinsOverTheSettingsFile) {
  struct {
    const char* env;  // nullptr: unset
    std::optional<std::string> file;
    std::optional<CharsetChoice> choice;
    std::string source;
  } const cases[] = {
      {nullptr, "utf8", CharsetChoice::kUtf8, "charset = utf8 in /n/moki.ini"},
      {"", "auto", CharsetChoice::kAuto, "charset = auto in /n/moki.ini"},
      {" ", "auto", CharsetChoice::kAuto, "charset = auto in /n/moki.ini"},
      {"cp437", "utf8", CharsetChoice::kCp437, "MOKI_CHARSET=cp437"},
      {" utf-8", std::nullopt, CharsetChoice::kUtf8, "MOKI_CHARSET=utf-8"},
      {nullptr, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    MapEnvironment env;
    if (c.env) env.values["MOKI_CHARSET"] = c.env;
    const CharsetSetting setting = ReadCharsetSetting(env, c.file, "/n/moki.ini");
    EXPECT_EQ(setting.choice, c.choice)
        << (c.env ? c.env : "unset") << " / " << c.file.value_or("none");
    EXPECT_EQ(setting.source, c.source);
  }
}

// The one reader of a name, for the environment and the file alike.
TEST(CharsetSetting, NamesAreReadAlikeWhereverWritten) {
  struct {
    const char* text;
    std::optional<CharsetChoice> choice;
  } const cases[] = {
      {"cp437", CharsetChoice::kCp437},
      {"CP437 ", CharsetChoice::kCp437},
      {"utf8", CharsetChoice::kUtf8},
      {"UTF-8", CharsetChoice::kUtf8},
      {"\tutf-8\t", CharsetChoice::kUtf8},
      {" auto", CharsetChoice::kAuto},
      {"utf 8", std::nullopt},
      {"", std::nullopt},
      {"latin1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCharsetName(c.text), c.choice) << c.text;
}

// Set nowhere, the line decides; a sysop's setting always wins.
TEST(CharsetSetting, TheLineGivesTheDefault) {
  EXPECT_EQ(ChoiceInForce({}, true), CharsetChoice::kAuto);
  EXPECT_EQ(ChoiceInForce({}, false), CharsetChoice::kCp437);
  EXPECT_EQ(ChoiceInForce({CharsetChoice::kCp437, "", "x"}, true), CharsetChoice::kCp437);
  EXPECT_EQ(ChoiceInForce({CharsetChoice::kAuto, "", "x"}, false), CharsetChoice::kAuto);
}

class CallerCharsetTest : public ::testing::Test {
 protected:
  CallerCharsetTest() {
    port.SetComPort(0);
    port.FossilInit([](std::string_view) {});
  }
  LineCharset Choose(CharsetChoice choice, CallerTerminal terminal) {
    charset.Choose(CharsetSetting{choice, {}, "MOKI_CHARSET=x"}, terminal);
    return fake.line.charset;
  }
  FakePlatform fake;
  SessionFlags flags;
  DoorHooks hooks;
  NoSignals noSignals;
  FossilPort port{fake.line, fake.clock, flags, hooks, noSignals};
  std::vector<std::string> logged;
  CallerCharset charset{port, fake.clock, fake.notices,
                        [this](std::string_view text) { logged.emplace_back(text); }};
};

TEST_F(CallerCharsetTest, SettingsThatNeedNoQuestion) {
  using enum CharsetChoice;
  struct {
    CharsetChoice choice;
    CallerTerminal terminal;
    LineCharset expected;
    std::string log;
  } const cases[] = {
      {kCp437, CallerTerminal::kAnsi, LineCharset::kCp437, ""},
      {kUtf8, CallerTerminal::kAnsi, LineCharset::kUtf8, ""},
      {kUtf8, CallerTerminal::kPlain, LineCharset::kUtf8, ""},
      {kUtf8, CallerTerminal::kAvatar, LineCharset::kCp437, ""},
      {kAuto, CallerTerminal::kPlain, LineCharset::kCp437,
       "Caller's terminal: CP437 (plain caller)"},
      {kAuto, CallerTerminal::kAvatar, LineCharset::kCp437,
       "Caller's terminal: CP437 (AVATAR caller)"},
  };
  for (const auto& c : cases) {
    // The plain UTF-8 row leaves the line switched, and the AVATAR row after it expects CP437, so
    // no row may inherit its predecessor's result.
    fake.line.charset = LineCharset::kCp437;
    logged.clear();
    EXPECT_EQ(Choose(c.choice, c.terminal), c.expected);
    EXPECT_EQ(logged, c.log.empty() ? std::vector<std::string>{} : std::vector{c.log});
  }
  // Neither record is cleared in the loop, so one check proves that none of the rows sent a byte
  // or waited.
  EXPECT_EQ(fake.line.transmitted, "");
  EXPECT_EQ(fake.clock.waits, 0);
}

// The notice names where the setting came from.
TEST_F(CallerCharsetTest, AvatarCallerWithUtf8IsToldToTheSysop) {
  charset.Choose(CharsetSetting{CharsetChoice::kUtf8, {}, "charset = utf8 in /n/moki.ini"},
                 CallerTerminal::kAvatar);
  EXPECT_EQ(fake.notices.text,
            "\xfe charset = utf8 in /n/moki.ini: AVATAR has no UTF-8 form, so this AVATAR "
            "caller gets CP437\r\n");
}

TEST_F(CallerCharsetTest, UnknownSettingIsToldAndGivesCp437) {
  fake.line.socketOrTelnet = true;
  charset.Choose(CharsetSetting{CharsetChoice::kCp437, "latin1", "MOKI_CHARSET=latin1"},
                 CallerTerminal::kAnsi);
  EXPECT_EQ(fake.line.charset, LineCharset::kCp437);
  EXPECT_EQ(fake.line.transmitted, "");
  EXPECT_EQ(fake.notices.text,
            "\xfe MOKI_CHARSET=latin1 is not cp437, utf8 or auto: the caller gets CP437\r\n");
}

// Without a setting an ANSI caller on a socket or telnet line is asked; one
// on any other line keeps CP437, unasked.
TEST_F(CallerCharsetTest, WithoutASettingTheLineDecides) {
  fake.line.cursorReport = CursorPosition{1, 2};
  fake.line.socketOrTelnet = false;
  charset.Choose(CharsetSetting{}, CallerTerminal::kAnsi);
  EXPECT_EQ(fake.line.charset, LineCharset::kCp437);
  EXPECT_EQ(fake.line.transmitted, "");
  fake.line.socketOrTelnet = true;
  charset.Choose(CharsetSetting{}, CallerTerminal::kAnsi);
  EXPECT_EQ(fake.line.charset, LineCharset::kUtf8);
  EXPECT_EQ(logged, std::vector<std::string>{"Caller's terminal: UTF-8"});
}

TEST_F(CallerCharsetTest, AnsiTerminalIsAskedAndItsAnswerDecides) {
  struct {
    // The column gives the answer away. The three probe bytes start at column 1, so a terminal
    // that draws them as one character reports 2, and one that draws each byte reports 1 + 3 = 4.
    std::optional<CursorPosition> answer;
    LineCharset expected;
    // One space for each column the probe filled. With no answer, three are wiped, the wider of
    // the two cases.
    std::string erase;
    std::string log;
  } const cases[] = {
      {CursorPosition{24, 2}, LineCharset::kUtf8, "\r \r", "Caller's terminal: UTF-8"},
      {CursorPosition{24, 4}, LineCharset::kCp437, "\r   \r",
       "Caller's terminal: CP437 (a column a byte)"},
      {std::nullopt, LineCharset::kCp437, "\r   \r",
       "Caller's terminal: CP437 (no answer to the cursor-position request)"},
  };
  for (const auto& c : cases) {
    fake.line.transmitted.clear();
    fake.line.watching = false;
    // The previous row's report would otherwise answer this row's question before its own wait.
    fake.line.cursorReport.reset();
    logged.clear();
    const int64_t start = fake.clock.msSinceMidnight;
    // The answer comes at the terminal's pace, after the question went out.
    fake.clock.onWait = [&] { fake.line.cursorReport = c.answer; };
    EXPECT_EQ(Choose(CharsetChoice::kAuto, CallerTerminal::kAnsi), c.expected);
    EXPECT_EQ(fake.line.transmitted, "\r\xef\xbf\xae\x1b[6n" + c.erase);
    EXPECT_EQ(logged, std::vector{c.log});
    // No answer: given up after half a second, not before.
    if (!c.answer) {
      EXPECT_EQ(fake.clock.msSinceMidnight - start, CallerCharset::kAnswerMs);
    }
  }
}

TEST_F(CallerCharsetTest, QuestionGoesOutBeforeTheSwitchAndTheWatchOutlastsTheWait) {
  fake.line.cursorReport = CursorPosition{1, 2};
  Choose(CharsetChoice::kAuto, CallerTerminal::kAnsi);
  const auto& log = fake.line.ownLog;
  // Each search starts at the previous hit, which proves the order. A missing entry carries the
  // end iterator forward and fails the last check.
  const auto watch = std::find(log.begin(), log.end(), "WatchCursorReport 3000");
  const auto flush = std::find(watch, log.end(), "Flush");
  const auto switched = std::find(flush, log.end(), "SetCharset utf8");
  EXPECT_NE(switched, log.end());
  // The probe's bytes went out raw, before the line translates.
  EXPECT_NE(std::find(log.begin(), watch, "Transmit"), watch);
}

// Every control byte as each kind of caller with utf8 set gets it on a real
// line: a plain or ANSI caller its glyph unless the terminal acts on it; an
// AVATAR caller, whose commands carry any byte, the bytes as they are.
TEST(CallerControls, EveryControlByteForEachEmulation) {
  std::string controls;
  for (int b = 0; b < 0x20; ++b) controls.push_back(static_cast<char>(b));
  controls.push_back('\x7f');
  const std::string glyphs =
      std::string("\x00", 1) + "☺☻♥♦♣♠\x07\x08\x09\x0a♂\x0c\x0d♫☼►◄↕‼¶§▬↨↑↓→\x1b∟↔▲▼⌂";
  struct {
    CallerTerminal terminal;
    std::string expected;
  } const cases[] = {
      {CallerTerminal::kPlain, glyphs},
      {CallerTerminal::kAnsi, glyphs},
      {CallerTerminal::kAvatar, controls},
  };
  for (const auto& c : cases) {
    serial_tests::SocketPair sockets;
    MapEnvironment env;
    env.values["MOKI_COM1"] = "fd:" + std::to_string(sockets.ours) + ":raw";
    serial_tests::SettableSignals signals;
    LineDriver driver{env, signals};
    FakePlatform fake;
    SessionFlags flags;
    DoorHooks hooks;
    NoSignals noSignals;
    FossilPort port{driver, fake.clock, flags, hooks, noSignals};
    port.SetComPort(0);
    port.FossilInit([](std::string_view) {});
    CallerCharset charset{port, fake.clock, fake.notices, [](std::string_view) {}};
    charset.Choose(CharsetSetting{CharsetChoice::kUtf8, {}, "MOKI_CHARSET=utf8"}, c.terminal);
    port.SendString(controls);
    port.SendString("|");
    for (char ch : controls) port.SendChar(ch);
    driver.Flush();
    const std::string got = serial_tests::ReadBytes(sockets.theirs, 2 * c.expected.size() + 1);
    EXPECT_EQ(got, c.expected + "|" + c.expected) << static_cast<int>(c.terminal);
  }
}

}  // namespace
}  // namespace moki
