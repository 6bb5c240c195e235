// The door's standard streams. Every write of the door and the runtime goes
// out in chunks of at most 128 bytes, each byte on its way through the AVATAR
// filter and the code translator to the caller (SendString) and to the local
// screen (RenderLocal), plain runs whole; stop keys are looked for before
// each chunk, and after every chunk the input poll runs once, so a door that
// only writes keeps the session alive. A line read is typed at either
// end and echoed to both. Before the channel is bound, writes reach the
// plain local console only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "support/pstring.h"

namespace moki {

class AnsiRenderer;
class AvatarFilter;
class CodeTranslator;
class FossilPort;
class LocalConsole;
class TerminalCommands;

// The keys sit above the screen: the poll after each chunk, the stop keys
// looked for before it and the keys a line is typed with come through these.
struct ChannelKeys {
  std::function<void()> pollInput;
  std::function<char()> getKey;
  // True when a stop key came: the rest of the chunk is not written.
  std::function<bool()> watchChunk;
  // True while a stop key holds all output back.
  std::function<bool()> dropOutput;
};

class OutputChannel {
 public:
  static constexpr std::size_t kChunkSize = 128;
  // A line read is kept with CR LF after it in the 128-byte input buffer.
  static constexpr std::size_t kLineLimit = kChunkSize - 2;

  OutputChannel(LocalConsole& screen, FossilPort& port, AvatarFilter& avatar, AnsiRenderer& ansi,
                CodeTranslator& codes, TerminalCommands& term, ChannelKeys keys)
      : screen_(screen),
        port_(port),
        avatar_(avatar),
        ansi_(ansi),
        codes_(codes),
        term_(term),
        keys_(std::move(keys)) {}

  uint8_t sentAttr = 7;  // SentAttr: the colour the caller is taken to have

  void BindChannel() { bound_ = true; }
  // The console streams back, as at program end.
  void RestoreConsoleStreams() { bound_ = false; }
  bool Bound() const { return bound_; }

  // One write statement.
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // Text that is only text (a code's own output, a repeated pattern): the
  // same path, AVATAR filter included, but never read as codes, so it
  // cannot turn into a wait, a command or a file shown.
  void WriteText(std::string_view text);
  // One line typed at either end, echoed to both, without its line end.
  // Keys beyond the line's room are ignored.
  PString ReadLine();

 private:
  enum class Codes : bool { kRead, kNotRead };
  void WriteThrough(std::string_view text, Codes codes);
  void ChannelTransfer(std::string_view chunk, Codes codes);
  void WriteChunk(std::string_view chunk, Codes codes);
  void CentreLine(std::string_view chunk);
  std::size_t PlainRun(std::string_view bytes, Codes codes) const;
  void PassOneByte(char b, Codes codes);
  void PassOn(std::string_view filtered, Codes codes);
  void Show(std::string_view shown);
  // How many columns a centred chunk takes on the screen.
  std::size_t VisibleLength(std::string_view chunk) const;
  LocalConsole& screen_;
  FossilPort& port_;
  AvatarFilter& avatar_;
  AnsiRenderer& ansi_;
  CodeTranslator& codes_;
  TerminalCommands& term_;
  ChannelKeys keys_;
  bool bound_ = false;
};

}  // namespace moki
