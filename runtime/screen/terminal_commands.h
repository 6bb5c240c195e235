// Colour, cursor and clearing commands that act on both screens at once:
// locally, and on the caller's terminal in its emulation (AVATAR, ANSI or
// plain). A change is sent only when it is one.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace moki {

class Runtime;

enum class Emulation { kPlain, kAnsi, kAvatar };

class TerminalCommands {
 public:
  explicit TerminalCommands(Runtime& rt) : rt_(rt) {}

  bool forceClear = true;  // ForceClear: clear for every caller

  Emulation EmulationMode() const;
  void SetForeground(uint8_t colour);
  void SetBackground(uint8_t colour);
  void LowIntensity();
  void HighIntensity();
  void SyncAttribute();
  void MoveCursor(uint8_t column, uint8_t row);
  void ClearScreen();
  void ClearToEol();
  // Ch Count times, as text that no code is read from.
  void SendRepeated(char ch, uint8_t count);

 private:
  bool Active() const;
  void AfterColourChange();
  PString AnsiColourChange(uint8_t from, uint8_t to) const;
  PString AnsiCursorMove(int column, int row) const;
  PString AvatarCursorMove(int column, int row) const;
  void PlainCursorMove(int column, int row);
  Runtime& rt_;
};

}  // namespace moki
