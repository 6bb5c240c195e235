// One picture at both ends: what an ANSI caller received, fed into libvterm
// (a real terminal emulator), must show the same 80x25 characters and
// colours as the door's own local screen. Two differences of the PC console
// are accounted for on the terminal's side: it wraps at once after column 80
// (a VT terminal defers the wrap), and it draws the control bytes it does not
// act on as their CP437 glyphs. Sequences the local screen deliberately
// leaves alone (ESC[J, ESC[1J, ESC[s/u, underline, faint, conceal, moves
// beyond the window) are kept out of what is compared.
//
// For AVATAR, which no terminal library speaks: the same terminal commands
// given to an AVATAR and to an ANSI caller leave the same local screen, and
// the AVATAR bytes sent, replayed through the door's own AVATAR interpreter,
// rebuild that screen.
#include <dirent.h>
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include "door/fader.h"
#include "platform/cp437.h"
#include "runtime/api/door_access.h"
#include "runtime/screen/caller_fixture.h"
#include "runtime/screen/emulation_harness.h"

namespace moki::testing {
namespace {

constexpr std::array<uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// A VT terminal of 80x25 as the ANSI caller has it, fed byte by byte.
class CallerTerminal {
 public:
  CallerTerminal() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~CallerTerminal() { vterm_free(vt_); }
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  void Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<uint8_t>(c));
  }

  // The cell as the PC would hold it: glyph and attribute.
  struct Shown {
    char32_t glyph;
    uint8_t attr;
  };
  Shown At(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    uint8_t fg = Colour(cell.fg, 7), bg = Colour(cell.bg, 0);
    if (cell.attrs.reverse) std::swap(fg, bg);
    uint8_t attr = static_cast<uint8_t>(fg | (bg << 4));
    if (cell.attrs.bold) attr |= 0x08;
    if (cell.attrs.blink) attr |= 0x80;
    return {cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]), attr};
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  static uint8_t Colour(const VTermColor& c, uint8_t byDefault) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return byDefault;
    if (!VTERM_COLOR_IS_INDEXED(&c)) return 0xFF;
    return kAnsiToPc[c.indexed.idx & 7];
  }
  void Raw(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Feed(uint8_t b) {
    if (inEscape_) {
      Raw(std::string_view(reinterpret_cast<const char*>(&b), 1));
      if (!inCsi_ && b == '[') {
        inCsi_ = true;
      } else if (!inCsi_ || (b >= 0x40 && b <= 0x7E)) {
        inEscape_ = inCsi_ = false;
      }
      return;
    }
    if (b == 27 || b == 7 || b == 8 || b == 10 || b == 13) {
      inEscape_ = b == 27;
      Raw(std::string_view(reinterpret_cast<const char*>(&b), 1));
      return;
    }
    const int columnBefore = Cursor().col;
    std::string glyph;
    AppendUtf8(glyph, Cp437Glyph(b));
    Raw(glyph);
    if (columnBefore == 79) Raw("\r\n");  // the PC console wraps at once
  }

  VTerm* vt_;
  VTermScreen* screen_;
  bool inEscape_ = false;
  bool inCsi_ = false;
};

// Differences between the local screen and the terminal, one line each.
std::vector<std::string> Differences(const VideoMemory& local, const CallerTerminal& terminal,
                                     bool withCursor = true) {
  std::vector<std::string> found;
  for (int row = 0; row < VideoMemory::kRows; ++row) {
    for (int column = 0; column < VideoMemory::kColumns; ++column) {
      const Cell& cell = local.At(column, row);
      const CallerTerminal::Shown shown = terminal.At(column, row);
      const char32_t glyph = Cp437Glyph(cell.ch);
      // On a blank cell only the background shows.
      const bool blank = glyph == U' ';
      const uint8_t mask = blank ? 0x70 : 0xFF;
      if (glyph == shown.glyph && (cell.attr & mask) == (shown.attr & mask)) continue;
      std::ostringstream line;
      line << "column " << column + 1 << " row " << row + 1 << ": local "
           << static_cast<unsigned>(glyph) << "/" << std::hex << int(cell.attr) << std::dec
           << ", caller " << static_cast<unsigned>(shown.glyph) << "/" << std::hex
           << int(shown.attr);
      found.push_back(line.str());
    }
  }
  const VTermPos cursor = terminal.Cursor();
  if (withCursor && (cursor.col + 1 != local.CursorColumn() || cursor.row + 1 != local.CursorRow()))
    found.push_back("cursor: local " + std::to_string(local.CursorColumn()) + "," +
                    std::to_string(local.CursorRow()) + ", caller " +
                    std::to_string(cursor.col + 1) + "," + std::to_string(cursor.row + 1));
  return found;
}

std::string Report(const std::vector<std::string>& differences) {
  std::string text;
  for (std::size_t i = 0; i < differences.size() && i < 20; ++i) text += differences[i] + "\n";
  if (differences.size() > 20) text += "... " + std::to_string(differences.size()) + " in all\n";
  return text;
}

class Conformance : public CallerFixture {
 protected:
  // Writes through the door to an ANSI caller and feeds what was sent to
  // the terminal.
  void Show(std::string_view text) {
    rt->out.Write(text);
    terminal.Feed(TakeSent());
  }
  CallerTerminal terminal;
};

TEST_F(Conformance, EverySequenceOfTheLocalInterpreterShowsTheSame) {
  Connect(Emulation::kAnsi);
  const char* const script[] = {
      "\x1b[2J\x1b[HTop line\r\n",
      "\x1b[1;31mbright red\x1b[0m \x1b[44mblue ground\x1b[0m\r\n",
      "\x1b[5;10Hat 5,10",
      "\x1b[3Aup three",
      "\x1b[2Bdown two",
      "\x1b[5Cright five",
      "\x1b[4Dleft four",
      "\x1b[10;20fvia f",
      "\x1b[10;25H\x1b[Kcut",
      "\x1b[;30Hrow one by ;",
      "\x1b[12Hrow twelve",
      "\x1b[6;1H\x1b[2Linserted two",
      "\x1b[8;1H\x1b[Mdeleted one",
      "\x1b[14;1H\x1b[1;33;44mbright yellow on blue\x1b[0m ",
      "\x1b[5;32mblinking green\x1b[0m ",
      "\x1b[0;7mreverse\x1b[m ",
      "\x1b[30;47mblack on grey\x1b[40;37m ",
      "\x1b[1;35;22mpink, then not bright\x1b[0m\r\n",
      "\x1b[36m\x1b[41mcyan on red\x1b[m\r\n",
      // Full rows: the PC wraps at column 80 at once.
      "\x1b[20;1H",
      "0123456789012345678901234567890123456789012345678901234567890123456789012345678X\r\n",
      "tab\t, back\b\b and glyphs \x02\x03\x7f\xb0\xb1\xdb\r\n",
  };
  for (const char* piece : script) Show(piece);
  // Scroll off the bottom.
  for (int i = 0; i < 5; ++i)
    Show("\x1b[1;3" + std::to_string(i) + "mscrolled " + std::to_string(i) + "\r\n");
  EXPECT_EQ(Report(Differences(rt->localScreen.video, terminal)), "");
}

TEST_F(Conformance, FaderShowLooksTheSameAtEveryWait) {
  Bytes info = ExitInfo();
  info.U16(0, 38400).U8(675, 0x08);
  WriteNode(Config(), info);
  node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  node.WriteFile("dravik.cfg", "; steps, hold, key\r\n30\r\n100\r\nQ\r\n");
  node.WriteFile("dravik.txt", "Welcome to the show\r\nA second, longer line of text\r\n");
  std::vector<std::string> found;
  int looks = 0;
  clock.onWait = [&] {
    if (!rt->flags.runtimeStarted || !found.empty()) return;
    ++looks;
    terminal.Feed(line.transmitted);
    line.transmitted.clear();
    found = Differences(rt->localScreen.video, terminal);
  };
  DoorOnRuntime door(*rt);
  Fader fader(door.door);
  fader.rollDie = [] { return 2; };  // with the closing credit
  door.Run([&](Door&) {
    rt->kit.programDirectory = Dir();
    fader.Main();
  });
  EXPECT_GT(looks, 10);
  EXPECT_EQ(Report(found), "");
}

// The art files Debian's ansilove package ships.
std::vector<std::string> ArtFiles(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".ans") {
      files.push_back(dir + "/" + name);
    } else {
      std::vector<std::string> inner = ArtFiles(dir + "/" + name);
      files.insert(files.end(), inner.begin(), inner.end());
    }
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(Conformance, AnsiArtShowsTheSame) {
  const std::vector<std::string> files = ArtFiles("/usr/share/doc/ansilove/examples");
  if (files.empty())
    GTEST_SKIP() << "no .ans files under /usr/share/doc/ansilove/examples "
                    "(install Debian's ansilove package for the art corpus)";
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string art = read.str();
    art = art.substr(0, art.find('\x1a'));  // the SAUCE record is not art
    // In art these bytes are glyphs; on the write path they are AVATAR
    // commands (^L, ^Y, ^V with a command byte: a ^V before a line end is
    // a fill) or text codes (^A waits for Enter, the grave accent leads a
    // colour code, ...), for every caller.
    for (char& c : art)
      if (std::string_view("\x01\x06\x07\x0b\x0c\x16\x17\x18\x19\x1a\x60").find(c) !=
          std::string_view::npos)
        c = '.';
    rt = std::make_unique<Runtime>(platform);
    Connect(Emulation::kAnsi);
    CallerTerminal fresh;
    for (std::size_t at = 0; at < art.size(); at += 255) {
      rt->out.Write(std::string_view(art).substr(at, 255));
      fresh.Feed(TakeSent());
    }
    EXPECT_EQ(Report(Differences(rt->localScreen.video, fresh)), "");
  }
}

// A door's worth of terminal commands.
void CommandScript(Runtime& rt) {
  TerminalCommands& t = rt.term;
  t.ClearScreen();
  t.SetForeground(14);
  t.SetBackground(1);
  rt.out.Write("yellow on blue");
  t.MoveCursor(10, 5);
  t.HighIntensity();
  rt.out.Write("at 10,5");
  t.LowIntensity();
  t.MoveCursor(10, 6);
  rt.out.Write("one down");
  t.MoveCursor(9, 6);
  t.SetForeground(0x8C);  // blinking red
  rt.out.Write("X");
  t.SetForeground(12);
  t.MoveCursor(40, 12);
  t.SendRepeated('-', 20);
  t.SendRepeated('=', 2);
  t.MoveCursor(1, 20);
  rt.out.Write("to be cut at column 8");
  t.MoveCursor(8, 20);
  t.ClearToEol();
  t.SetBackground(0);
  t.MoveCursor(1, 24);
  rt.out.Write(
      "\x60"
      "C:centred\r\n");
}

TEST_F(Conformance, AvatarAndAnsiCallersLeaveTheSameLocalScreen) {
  Connect(Emulation::kAnsi);
  CommandScript(*rt);
  const VideoMemory ansiScreen = rt->localScreen.video;
  CallerTerminal ansiCaller;
  ansiCaller.Feed(TakeSent());
  EXPECT_EQ(Report(Differences(ansiScreen, ansiCaller)), "");

  rt->localScreen.ClearWindow();
  Connect(Emulation::kAvatar);
  rt->localScreen.currentAttr = rt->out.sentAttr = 7;
  CommandScript(*rt);
  const std::string avatarBytes = TakeSent();
  EXPECT_TRUE(rt->localScreen.video == ansiScreen);
  // What the AVATAR caller got rebuilds the same screen.
  EmulationHarness avatarCaller;
  avatarCaller.Write(avatarBytes);
  EXPECT_TRUE(avatarCaller.console.video == ansiScreen);
  EXPECT_NE(avatarBytes.find("\x16\x01\x1e"), std::string::npos);  // yellow on blue
  EXPECT_NE(avatarBytes.find("\x19-\x14"), std::string::npos);     // the repeated rule
}

}  // namespace
}  // namespace moki::testing
