// The input services through the C interface and its C++ face, on a
// runtime of fakes with a caller on the line: a field typed into, one key
// of a set, hot-key menus from a text and a display file, and the status
// each bad argument answers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fakes/node_fixture.h"
#include "moki/door.h"
#include "moki/moki.h"
#include "runtime/api/c_door.h"
#include "runtime/api/door_access.h"

namespace moki::testing {
namespace {

class CInput : public NodeFixture {
 protected:
  // A remote caller on COM1 at 2400 baud, ANSI or plain (or AVATAR).
  void WriteCaller(bool ansi, bool avatar = false) {
    Bytes info = ExitInfo();
    info.U16(0, 2400).U8(675, ansi ? 0x08 : 0x00).U8(676, avatar ? 0x02 : 0x00);
    WriteNode(Config(), info);
    node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  }
  // Runs a body with the session started; `keys` are what the caller types.
  int Session(std::string_view keys, const std::function<void(moki_door*, Door&)>& body) {
    door = std::make_unique<DoorOnRuntime>(*rt);
    return door->Run([&](Door& d) {
      rt->kit.programDirectory = Dir();
      d.StartSession();
      rt->port.Flush();
      line.transmitted.clear();
      CallerSends(keys);
      body(&door->c, d);
    });
  }
  std::string Sent() {
    rt->port.Flush();
    return line.transmitted;
  }
  std::string Row(int row) const { return rt->localScreen.video.RowText(row - 1); }
  static moki_input_options Field(uint8_t maxLength) {
    moki_input_options o{};
    o.size = sizeof o;
    o.max_length = maxLength;
    return o;
  }
  std::unique_ptr<DoorOnRuntime> door;
};

TEST_F(CInput, AFieldInColourForAnAnsiCaller) {
  WriteCaller(true);
  Session("ab\bc\r", [&](moki_door* d, Door&) {
    moki_input_options o = Field(5);
    o.colour = 0x1f;  // bright white on blue
    char buffer[8];
    size_t length = 0;
    ASSERT_EQ(moki_input_text(d, &o, buffer, sizeof buffer, &length), MOKI_OK);
    EXPECT_STREQ(buffer, "ac");
    EXPECT_EQ(length, 2u);
  });
  // From the cyan a clear screen leaves to the field's colour, the field
  // drawn, edited, and the cyan back.
  EXPECT_EQ(Sent(), "\x1b[1;37;44m     \b\b\b\b\bab\b \bc\x1b[0;36m");
  EXPECT_EQ(Row(1).substr(0, 2), "ac");
  EXPECT_EQ(rt->localScreen.video.At(0, 0).attr, 0x1f);
  EXPECT_EQ(rt->localScreen.currentAttr, 3);
}

TEST_F(CInput, APlainCallerGetsNoColourAndNoSequence) {
  WriteCaller(false);
  Session("pass\x1b[D\bX\r", [&](moki_door* d, Door& cxx) {
    const std::optional<std::string> text = cxx.InputText(
        {.maxLength = 8, .allowed = {}, .mask = '*', .defaultText = {}, .colour = 0x4e});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "paXs");
    (void)d;
  });
  const std::string sent = Sent();
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << ::testing::PrintToString(sent);
  EXPECT_EQ(Row(1).substr(0, 4), "****");
}

TEST_F(CInput, EscCancelsAndTheTextIsNotGiven) {
  WriteCaller(true);
  Session("abc\x1b", [&](moki_door* d, Door& cxx) {
    moki_input_options o = Field(5);
    char buffer[8] = "keep";
    size_t length = 99;
    EXPECT_EQ(moki_input_text(d, &o, buffer, sizeof buffer, &length), MOKI_CANCELLED);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(length, 99u);
    CallerSends("\x1b");
    EXPECT_EQ(cxx.InputText(Door::InputOptions{}), std::nullopt);
  });
}

TEST_F(CInput, BadArgumentsAnswerTheirStatusBeforeAnyKeyIsRead) {
  WriteCaller(true);
  char buffer[MOKI_TEXT_SIZE];
  size_t length = 0;
  char key = 0;
  moki_status before = MOKI_OK;
  door = std::make_unique<DoorOnRuntime>(*rt);
  moki_input_options o = Field(5);
  before = moki_input_text(&door->c, &o, buffer, sizeof buffer, &length);
  EXPECT_EQ(before, MOKI_REFUSED);  // before the session
  EXPECT_EQ(moki_get_answer(&door->c, "YN", &key), MOKI_REFUSED);
  Session("typed", [&](moki_door* d, Door& cxx) {
    moki_input_options digits = Field(3);
    digits.chars = MOKI_INPUT_DIGITS;
    digits.default_text = "12a";
    moki_input_options wrongSize = Field(3);
    wrongSize.size = sizeof wrongSize - 1;
    moki_input_options badClass = Field(3);
    badClass.chars = 7;
    struct {
      const char* name;
      std::function<moki_status()> call;
      moki_status expected;
    } const cases[] = {
        {"no options", [&] { return moki_input_text(d, nullptr, buffer, 8, &length); },
         MOKI_BAD_ARGUMENT},
        {"no buffer", [&] { return moki_input_text(d, &o, nullptr, 8, &length); },
         MOKI_BAD_ARGUMENT},
        {"a size of another version",
         [&] { return moki_input_text(d, &wrongSize, buffer, 8, &length); }, MOKI_BAD_SIZE},
        {"no length",
         [&] {
           moki_input_options none = Field(0);
           return moki_input_text(d, &none, buffer, 8, &length);
         },
         MOKI_BAD_ARGUMENT},
        {"a buffer for less than the length",
         [&] { return moki_input_text(d, &o, buffer, 5, &length); }, MOKI_TOO_SMALL},
        {"a default the field does not take",
         [&] { return moki_input_text(d, &digits, buffer, 8, &length); }, MOKI_BAD_ARGUMENT},
        {"a class out of range", [&] { return moki_input_text(d, &badClass, buffer, 8, &length); },
         MOKI_BAD_ARGUMENT},
        {"a field past the row's end",
         [&] {
           moki_move_cursor(d, 76, 5);
           return moki_input_text(d, &o, buffer, 8, &length);
         },
         MOKI_NO_ROOM},
        {"an empty key set", [&] { return moki_get_answer(d, "", &key); }, MOKI_BAD_ARGUMENT},
        {"no key set", [&] { return moki_get_answer(d, nullptr, &key); }, MOKI_BAD_ARGUMENT},
        {"no key", [&] { return moki_get_answer(d, "YN", nullptr); }, MOKI_BAD_ARGUMENT},
        {"a menu of no keys", [&] { return moki_hot_key_menu(d, "Menu", 4, "", &key); },
         MOKI_BAD_ARGUMENT},
        {"a menu file of no name", [&] { return moki_hot_key_menu_file(d, nullptr, "AB", &key); },
         MOKI_BAD_ARGUMENT},
        {"a null door", [&] { return moki_get_answer(nullptr, "YN", &key); }, MOKI_BAD_ARGUMENT},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(length, 5u);  // the length a buffer needs, less its NUL
    EXPECT_THROW(cxx.GetAnswer(""), std::logic_error);
    // The keys were never touched: the first read still gets them.
    EXPECT_EQ(cxx.GetAnswer("TYPED"), 'T');
  });
  // The field that did not fit drew nothing.
  EXPECT_EQ(Row(5).find_first_not_of(' '), std::string::npos);
}

// A destructor that calls one wrongly while the door's own exception
// unwinds must not throw a second one (that would end the program at once).
TEST_F(CInput, ABadCallWhileAnExceptionUnwindsThrowsNothing) {
  WriteCaller(true);
  Session("", [&](moki_door*, Door& cxx) {
    struct Guard {
      Door& door;
      ~Guard() { door.GetAnswer(""); }
    };
    EXPECT_THROW(
        {
          Guard guard{cxx};
          throw std::runtime_error("the door's own");
        },
        std::runtime_error);
  });
}

TEST_F(CInput, AnAnswerInEitherCaseAsTheSetHasIt) {
  WriteCaller(true);
  Session(std::string("x\0Hq", 4) + "y", [&](moki_door* d, Door& cxx) {
    char key = 0;
    ASSERT_EQ(moki_get_answer(d, "YQ", &key), MOKI_OK);
    EXPECT_EQ(key, 'Q');  // x and the arrow passed over
    EXPECT_EQ(cxx.GetAnswer("ny"), 'y');
  });
}

TEST_F(CInput, HotKeyMenusFromATextAndAFile) {
  WriteCaller(true);
  node.WriteFile("MENU.ASC", "[A]dd [V]iew [Q]uit\r\n");
  Session("zv", [&](moki_door* d, Door& cxx) {
    char key = 0;
    ASSERT_EQ(moki_hot_key_menu(d, "[A]dd [V]iew: ", 14, "AVQ", &key), MOKI_OK);
    EXPECT_EQ(key, 'V');
    // Typed once the menu is out.
    clock.onWait = [&] {
      CallerSends("q");
      clock.onWait = nullptr;
    };
    EXPECT_EQ(cxx.HotKeyMenuFile("MENU", "AVQ"), 'Q');
    EXPECT_EQ(cxx.HotKeyMenuFile("NOMENU", "AVQ"), std::nullopt);
    EXPECT_EQ(moki_hot_key_menu_file(d, "NOMENU", "AVQ", &key), MOKI_NOT_FOUND);
  });
  EXPECT_NE(Sent().find("[A]dd [V]iew [Q]uit"), std::string::npos);
}

TEST_F(CInput, DetectTerminalMakesTheAnswerTheEmulationAndKeepsTheKeys) {
  WriteCaller(false);
  Session("k", [&](moki_door* d, Door& cxx) {
    EXPECT_EQ(moki_detect_terminal(d, nullptr), MOKI_BAD_ARGUMENT);
    moki_move_cursor(d, 10, 3);
    line.cursorReport = CursorPosition{3, 2};
    moki_terminal found = MOKI_TERMINAL_PLAIN;
    ASSERT_EQ(moki_detect_terminal(d, &found), MOKI_OK);
    EXPECT_EQ(found, MOKI_TERMINAL_AVATAR);
    EXPECT_TRUE(cxx.Facts().avatarCaller);
    EXPECT_EQ(rt->localScreen.WhereX(), 1);  // where the caller's cursor went
    EXPECT_EQ(rt->localScreen.WhereY(), 3);
    EXPECT_EQ(cxx.GetKey(), 'k');  // typed before the question, still there
    // The option goes both ways through the C struct.
    KitOptions options = cxx.Options();
    EXPECT_FALSE(options.detectTerminal);
    options.detectTerminal = true;
    cxx.SetOptions(options);
    EXPECT_TRUE(cxx.Options().detectTerminal);
    EXPECT_TRUE(rt->terminalProbe.atSessionStart);
  });
}

TEST_F(CInput, AMessageForAnAnsiAndAPlainCaller) {
  for (bool ansi : {true, false}) {
    rt = std::make_unique<Runtime>(platform);
    line.received.clear();
    WriteCaller(ansi);
    Session("Hi there\rsecond\r\b\b!\x1a", [&](moki_door* d, Door& cxx) {
      moki_edit_options o{};
      o.size = sizeof o;
      o.max_lines = 5;
      o.width = 10;
      char small[10];
      size_t length = 0;
      EXPECT_EQ(moki_edit_message(d, &o, small, sizeof small, &length), MOKI_TOO_SMALL);
      EXPECT_EQ(length, 5u * 12);
      o.width = 9;
      char buffer[128];
      EXPECT_EQ(moki_edit_message(d, &o, buffer, sizeof buffer, &length), MOKI_BAD_ARGUMENT);
      o.width = 10;
      ASSERT_EQ(moki_edit_message(d, &o, buffer, sizeof buffer, &length), MOKI_OK);
      EXPECT_STREQ(buffer, "Hi there\r\nsecon!");
      CallerSends("x\x1b");
      EXPECT_EQ(cxx.EditMessage({5, 10}), std::nullopt);
      CallerSends("a\r\rb/S\r/s\r");
      EXPECT_EQ(cxx.EditMessage({5, 10}), (std::vector<std::string>{"a", "", "b/S"}));
    });
    const std::string sent = Sent();
    // Back into the line before: up with a cursor move, or written again.
    if (ansi) {
      EXPECT_NE(sent.find("second\r\n\x1b[2;7H\b \b!"), std::string::npos)
          << ::testing::PrintToString(sent);
    } else {
      EXPECT_EQ(sent.find('\x1b'), std::string::npos) << ::testing::PrintToString(sent);
      EXPECT_NE(sent.find("second\r\n\r\nsecond\b \b"), std::string::npos)
          << ::testing::PrintToString(sent);
    }
  }
}

TEST_F(CInput, APopupMenuInABoxAndWhatItCoveredPutBack) {
  WriteCaller(true);
  Session(std::string("\0P\r", 3), [&](moki_door* d, Door& cxx) {
    for (int r = 8; r <= 14; ++r) {
      moki_move_cursor(d, 30, static_cast<uint8_t>(r));
      moki_write(d, "under the box, row by row", 25);
    }
    moki_set_foreground(d, 14);
    moki_move_cursor(d, 5, 2);
    std::vector<std::string> before;
    for (int r = 1; r <= 23; ++r) before.push_back(Row(r));
    const uint8_t attrUnder = rt->localScreen.video.At(34, 9).attr;
    rt->port.Flush();
    line.transmitted.clear();
    const std::optional<size_t> chosen = cxx.PopupMenu("Wall", {"&Add", "&View", "&Quit"});
    EXPECT_EQ(chosen, 1u);
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(Row(r), before[static_cast<size_t>(r - 1)]) << r;
    EXPECT_EQ(rt->localScreen.video.At(34, 9).attr, attrUnder);
    EXPECT_EQ(rt->localScreen.WhereX(), 5);
    EXPECT_EQ(rt->localScreen.WhereY(), 2);
    EXPECT_EQ(rt->localScreen.currentAttr, rt->out.sentAttr);
    const std::string sent = Sent();
    EXPECT_NE(sent.find(" Wall "), std::string::npos);
    EXPECT_NE(sent.find(" the box, "), std::string::npos);  // the caller's side written again
    // The cursor last sent is where the door had it.
    EXPECT_EQ(sent.substr(sent.rfind("\x1b[")), "\x1b[2;5H") << ::testing::PrintToString(sent);

    CallerSends("q");
    EXPECT_EQ(cxx.PopupMenu("", {"&Add", "&View", "&Quit"}), 2u);
    CallerSends("\x1b");
    EXPECT_EQ(cxx.PopupMenu("", {"Add"}), std::nullopt);
    size_t index = 0;
    moki_menu_options none{};
    none.size = sizeof none;
    EXPECT_EQ(moki_popup_menu(d, &none, &index), MOKI_BAD_ARGUMENT);
    const char* items[] = {"a rather long item for a box at column 60"};
    moki_menu_options far{};
    far.size = sizeof far;
    far.items = items;
    far.count = 1;
    far.column = 60;
    EXPECT_EQ(moki_popup_menu(d, &far, &index), MOKI_NO_ROOM);
    far.column = 0;
    far.row = 24;
    EXPECT_EQ(moki_popup_menu(d, &far, &index), MOKI_NO_ROOM);
  });
}

// An AVATAR caller gets the field's colour and the menu's box in AVATAR's
// own commands, and no ANSI.
TEST_F(CInput, AnAvatarCallerGetsTheFieldAndTheBoxInAvatar) {
  WriteCaller(true, true);
  Session(std::string("ab\r\0P\r", 5), [&](moki_door*, Door& cxx) {
    Door::InputOptions field;
    field.maxLength = 4;
    field.colour = 0x1f;
    EXPECT_EQ(cxx.InputText(field), "ab");
    EXPECT_EQ(cxx.PopupMenu("Pick", {"One", "Two"}), 1u);
  });
  const std::string sent = Sent();
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << ::testing::PrintToString(sent);
  EXPECT_EQ(sent.find("\x16\x01\x1f    \b\b\b\bab"), 0u) << ::testing::PrintToString(sent);
  EXPECT_NE(sent.find("\x16\x08"), std::string::npos);  // the box's rows placed
  EXPECT_NE(sent.find(" Pick "), std::string::npos);
}

TEST_F(CInput, APlainCallerChoosesByNumber) {
  WriteCaller(false);
  Session("9\r\r2\r", [&](moki_door*, Door& cxx) {
    EXPECT_EQ(cxx.PopupMenu("Wall", {"&Add", "&View", "&Quit"}), 1u);
  });
  const std::string sent = Sent();
  EXPECT_EQ(sent.find('\x1b'), std::string::npos) << ::testing::PrintToString(sent);
  EXPECT_NE(sent.find("Wall\r\n  1. Add\r\n  2. View\r\n  3. Quit\r\nChoice (1-3): "),
            std::string::npos)
      << ::testing::PrintToString(sent);
}

// A door built before the option was added gives the struct's old size: it
// is taken, and the option it knows nothing of stays as it was.
TEST_F(CInput, KitOptionsOfTheSizeBeforeTheOption) {
  WriteCaller(true);
  rt->terminalProbe.atSessionStart = true;
  Session("", [&](moki_door* d, Door&) {
    moki_kit_options o{};
    o.size = offsetof(moki_kit_options, detect_terminal);
    ASSERT_EQ(moki_options(d, &o), MOKI_OK);
    o.detect_terminal = 0;  // beyond what this door sees
    ASSERT_EQ(moki_set_options(d, &o), MOKI_OK);
    EXPECT_TRUE(rt->terminalProbe.atSessionStart);
    o.size = offsetof(moki_kit_options, detect_terminal) - 1;
    EXPECT_EQ(moki_options(d, &o), MOKI_BAD_SIZE);
  });
}

}  // namespace
}  // namespace moki::testing
