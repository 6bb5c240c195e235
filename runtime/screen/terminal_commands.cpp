// Terminal commands in the caller's emulation. ANSI sequences follow
// ECMA-48 (SGR, CUP, CUU/CUD/CUF/CUB, ED, EL); AVATAR is the level-0 set.
#include "runtime/screen/terminal_commands.h"

#include <array>

#include "runtime/screen/ansi_renderer.h"
#include "runtime/screen/avatar_filter.h"
#include "runtime/screen/local_console.h"
#include "runtime/screen/node_messages.h"
#include "runtime/screen/output_channel.h"
#include "runtime/serial/fossil.h"
#include "support/bbs_records.h"
#include "support/session_flags.h"
#include "support/text.h"

namespace moki {
namespace {

// PC colour number to ANSI colour number (and back: the map is its own inverse).
constexpr std::array<uint8_t, 8> kAnsiColourMap = {0, 4, 2, 6, 1, 5, 3, 7};

PString Digits(int value) {
  return NumberToText(value);
}

}  // namespace

bool TerminalCommands::Active() const {
  return flags_.runtimeStarted && !port_.remoteMuted;
}

Emulation TerminalCommands::EmulationMode() const {
  if (flags_.avatarCaller) return Emulation::kAvatar;
  if (flags_.ansiCaller) return Emulation::kAnsi;
  return Emulation::kPlain;
}

void TerminalCommands::AfterColourChange() {
  if (Active() && EmulationMode() != Emulation::kPlain) SyncAttribute();
}

void TerminalCommands::SetForeground(uint8_t colour) {
  if (colour & 0xF0) colour = static_cast<uint8_t>((colour & 15) + 128);
  uint8_t& attr = screen_.currentAttr;
  attr = static_cast<uint8_t>((attr & 0x70) | colour);
  AfterColourChange();
}

void TerminalCommands::SetBackground(uint8_t colour) {
  uint8_t& attr = screen_.currentAttr;
  attr = static_cast<uint8_t>((attr & 0x8F) | ((colour & 7) << 4));
  AfterColourChange();
}

void TerminalCommands::LowIntensity() {
  screen_.currentAttr &= 0xF7;
  AfterColourChange();
}

void TerminalCommands::HighIntensity() {
  screen_.currentAttr |= 0x08;
  AfterColourChange();
}

PString TerminalCommands::AnsiColourChange(uint8_t from, uint8_t to) const {
  const uint8_t f = kAnsiColourMap[to & 7];
  const uint8_t b = kAnsiColourMap[(to & 0x70) >> 4];
  const uint8_t diff = from ^ to;
  bool fg = diff & 0x07, bg = diff & 0x70, bright = diff & 0x08, blink = diff & 0x80;
  PString p;
  // SGR cannot turn bold or blink off one at a time: reset, then rebuild.
  if (((from & 0x08) && !(to & 0x08)) || ((from & 0x80) && !(to & 0x80))) {
    p = "0;";
    fg = f != 7;
    bg = b != 0;
    bright = to & 0x08;
    blink = to & 0x80;
  }
  if (bright && (to & 0x08)) p += "1;";
  if (blink && (to & 0x80)) p += "5;";
  if (fg) p += "3" + Digits(f) + ";";
  if (bg) p += "4" + Digits(b) + ";";
  if (!p.empty()) p.pop_back();
  return "\x1b[" + p + "m";
}

void TerminalCommands::SyncAttribute() {
  if (!Active()) return;
  const uint8_t a = screen_.currentAttr;
  const uint8_t s = out_.sentAttr;
  if (a == s) return;
  switch (EmulationMode()) {
    case Emulation::kAvatar:
      avatar_.insertMode = false;
      if ((a ^ s) == 0x80 && (a & 0x80)) {
        port_.SendString("\x16\x02");
      } else {
        PString seq = "\x16\x01";
        seq.push_back(static_cast<char>(a & 0x7F));
        if (a & 0x80) seq += "\x16\x02";
        port_.SendString(seq);
      }
      break;
    case Emulation::kAnsi:
      port_.SendString(AnsiColourChange(s, a));
      break;
    case Emulation::kPlain:
      return;
  }
  out_.sentAttr = a;
}

PString TerminalCommands::AnsiCursorMove(int column, int row) const {
  const int x = screen_.WhereX(), y = screen_.WhereY();
  std::array<PString, 6> candidates;
  int count = 0;
  candidates[count++] = "\x1b[" + Digits(row) + ";" + Digits(column) + "H";
  if (column == 1) candidates[count++] = "\x1b[" + Digits(row) + "H";
  if (row == 1) candidates[count++] = "\x1b[;" + Digits(column) + "H";
  if (column == 1 && row == 1) candidates[count++] = "\x1b[H";
  if (column == x)
    candidates[count++] = "\x1b[" + Digits(std::abs(row - y)) + (row < y ? "A" : "B");
  if (row == y)
    candidates[count++] = "\x1b[" + Digits(std::abs(column - x)) + (column < x ? "D" : "C");
  int best = 0;
  for (int i = 1; i < count; ++i)
    if (candidates[i].size() < candidates[best].size()) best = i;
  return candidates[best];
}

PString TerminalCommands::AvatarCursorMove(int column, int row) const {
  const int x = screen_.WhereX(), y = screen_.WhereY();
  if (column == x && row == y + 1) return "\x16\x04";
  if (column == x && row == y - 1) return "\x16\x03";
  if (row == y && column == x + 1) return "\x16\x06";
  if (row == y && column == x - 1) return "\x16\x05";
  PString seq = "\x16\x08";
  seq.push_back(static_cast<char>(row));
  seq.push_back(static_cast<char>(column));
  return seq;
}

// A plain terminal can only go down and sideways with ordinary characters.
// Each loop stops when the cursor no longer moves, so a target outside the
// window cannot make it spin.
void TerminalCommands::PlainCursorMove(int column, int row) {
  LocalConsole& con = screen_;
  for (int before = 0; con.WhereY() < row && con.WhereY() != before;) {
    before = con.WhereY();
    out_.Write("\r\n");
  }
  for (int before = 0; con.WhereX() < column && con.WhereX() != before;) {
    before = con.WhereX();
    out_.Write(" ");
  }
  for (int before = 0; con.WhereX() > column && con.WhereX() != before;) {
    before = con.WhereX();
    out_.Write("\b");
  }
}

void TerminalCommands::MoveCursor(uint8_t column, uint8_t row) {
  if (!Active()) {
    screen_.GotoXY(column, row);
    return;
  }
  if (column > 80) column = 80;
  if (row > 25) row = 25;
  if (record_.StatusPage() < 10 && row > 23) row = 23;
  if (column == screen_.WhereX() && row == screen_.WhereY()) return;
  switch (EmulationMode()) {
    case Emulation::kAvatar:
      avatar_.insertMode = false;
      port_.SendString(AvatarCursorMove(column, row));
      break;
    case Emulation::kAnsi:
      port_.SendString(AnsiCursorMove(column, row));
      break;
    case Emulation::kPlain:
      PlainCursorMove(column, row);
      return;
  }
  screen_.GotoXY(column, row);
}

void TerminalCommands::ClearScreen() {
  if (!Active()) {
    screen_.ClearWindow();
    return;
  }
  out_.Write("");
  const Emulation mode = EmulationMode();
  const bool callerWantsClear = record_.Attributes1() & 0x02;
  if ((mode != Emulation::kPlain && callerWantsClear) || forceClear) {
    out_.Write(":\b \b");
    screen_.currentAttr = 3;
    out_.sentAttr = 3;
    screen_.ClearWindow();
    if (mode == Emulation::kAnsi) {
      port_.SendString("\x1b[0;36m\x1b[2J\x1b[H");
    } else {
      avatar_.insertMode = false;
      port_.SendString("\x16\x01\x03\x0c");
    }
  }
  nodeMessages_.ShowNodeMessages();
}

void TerminalCommands::ClearToEol() {
  screen_.ClearToEol();
  if (!Active()) return;
  switch (EmulationMode()) {
    case Emulation::kAvatar:
      avatar_.insertMode = false;
      port_.SendString("\x16\x07");
      break;
    case Emulation::kAnsi:
      port_.SendString("\x1b[K");
      break;
    case Emulation::kPlain:
      while (screen_.WhereX() < 80) out_.Write(" ");
      break;
  }
}

// A repeat is text: it reaches the caller and the local screen as it is and
// is never read as codes again, or a printable code could make ^X or ^K.
// An AVATAR caller gets the repeat command (always for a byte that would
// start an AVATAR command, so that it is a character at both ends); the
// filter repeats it locally.
void TerminalCommands::SendRepeated(char ch, uint8_t count) {
  if (count == 0) return;
  if (EmulationMode() == Emulation::kAvatar &&
      (count >= 3 || !AvatarFilter::PlainByte(static_cast<uint8_t>(ch)))) {
    PString seq = "\x19";
    seq.push_back(ch);
    seq.push_back(static_cast<char>(count));
    out_.Write(seq);
    return;
  }
  const PString text(count, ch);
  if (!out_.Bound()) {
    screen_.WriteText(text);
    return;
  }
  port_.SendString(text);
  ansi_.RenderRun(text);
}

}  // namespace moki
