// Colour, cursor and clearing commands that act on both screens at once:
// locally, and on the caller's terminal in its emulation (AVATAR, ANSI or
// plain). A change is sent only when it is one.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace moki {

class AnsiRenderer;
class AvatarFilter;
class FossilPort;
class LocalConsole;
class NodeMessages;
class OutputChannel;
struct ExitInfoRecord;
struct SessionFlags;

enum class Emulation { kPlain, kAnsi, kAvatar };

class TerminalCommands {
 public:
  TerminalCommands(const SessionFlags& flags, FossilPort& port, LocalConsole& screen,
                   OutputChannel& out, AvatarFilter& avatar, AnsiRenderer& ansi,
                   const ExitInfoRecord& record, NodeMessages& nodeMessages)
      : flags_(flags),
        port_(port),
        screen_(screen),
        out_(out),
        avatar_(avatar),
        ansi_(ansi),
        record_(record),
        nodeMessages_(nodeMessages) {}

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
  const SessionFlags& flags_;
  FossilPort& port_;
  LocalConsole& screen_;
  OutputChannel& out_;
  AvatarFilter& avatar_;
  AnsiRenderer& ansi_;
  const ExitInfoRecord& record_;
  NodeMessages& nodeMessages_;
};

}  // namespace moki
