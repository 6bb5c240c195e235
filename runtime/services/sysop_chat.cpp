// The chat's screen: its title, the divider, the two halves and the keys of
// each end into its own half.
#include "runtime/services/sysop_chat.h"

namespace moki {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBar = '\xc4';  // CP437's box-drawing bar
constexpr uint8_t kLastColumn = 79;

}  // namespace

bool SysopChat::Run() {
  if (active_) return false;
  active_ = true;
  const monitor::SysopCallNow before = parts_.call;
  // Kept right however the chat ends: an end of the call unwinds through it.
  struct Leaving {
    SysopChat& chat;
    monitor::SysopCallNow before;
    ~Leaving() {
      chat.parts_.call = before;
      chat.active_ = false;
    }
  } leaving{*this, before};
  parts_.call = {monitor::SysopCall::kChat, {}};
  Open();
  InputPoll& input = parts_.input;
  for (;;) {
    const char key = input.GetKey();
    const bool local = input.lastKeyLocal;
    if (key == '\0') {  // an extended key: its scan code follows, unused
      input.GetKey();
      continue;
    }
    if (local && key == kEsc) break;
    Type(local ? sysop_ : caller_, key);
  }
  Close();
  return true;
}

void SysopChat::Open() {
  sysop_ = {kSysopTop, kSysopBottom, kSysopColour};
  caller_ = {kCallerTop, kCallerBottom, kCallerColour};
  TerminalCommands& term = parts_.term;
  term.ClearScreen();
  term.SetForeground(15);
  write_(parts_.enterText);
  term.MoveCursor(1, kDividerRow);
  term.SetForeground(8);
  term.SendRepeated(kBar, kLastColumn);
}

void SysopChat::Close() {
  TerminalCommands& term = parts_.term;
  term.ClearScreen();
  term.SetForeground(15);
  writeLine_(parts_.leaveText);
  parts_.input.DoorDelay(1000);
}

void SysopChat::Type(Half& half, char key) {
  TerminalCommands& term = parts_.term;
  if (half.row == 0) half.row = half.top;
  if (key == '\r') {
    NewLine(half);
  } else if (key == '\b') {
    if (half.column > 1) {
      --half.column;
      term.MoveCursor(half.column, half.row);
      term.SendRepeated(' ', 1);
    }
  } else if (static_cast<unsigned char>(key) >= ' ') {
    term.MoveCursor(half.column, half.row);
    term.SetForeground(half.colour);
    // As typed: a grave accent the other side typed starts no code.
    term.SendRepeated(key, 1);
    if (++half.column > kLastColumn) NewLine(half);
  }
}

// The next row of the half; past its last row the half is wiped and starts
// again at its top.
void SysopChat::NewLine(Half& half) {
  half.column = 1;
  if (++half.row <= half.bottom) return;
  TerminalCommands& term = parts_.term;
  for (uint8_t row = half.top; row <= half.bottom; ++row) {
    term.MoveCursor(1, row);
    term.ClearToEol();
  }
  half.row = half.top;
}

}  // namespace moki
