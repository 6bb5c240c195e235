// The AVATAR filter: the first step of every output byte. It holds back an
// AVATAR command (^L, ^Y and the ^V family) until the command is complete,
// carries it out on the local screen, sends it to the caller itself and lets
// nothing of it go further down the path; every other byte passes at once.
// State carries from one byte to the next, so a command may be split across
// writes.
//
// Commands and lengths follow the AVATAR level 0+ set: ^L clear, ^Y C N
// repeat, ^V with 1 colour, 2 blink, 3-6 cursor steps, 7 clear to end of
// line, 8 R C goto, 9 insert mode, 10/11 scroll area, 12 clear area, 13 fill
// area, 14 delete character, 25 N pattern K repeat pattern.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/screen/local_console.h"
#include "support/pstring.h"

namespace moki {

class AvatarFilter {
 public:
  using TextSink = std::function<void(std::string_view)>;

  // What the filter lets through for one byte: nothing, the byte, or held
  // bytes given back as text.
  struct PassOn {
    uint8_t size = 0;
    char bytes[3] = {};
    std::string_view View() const { return {bytes, size}; }
  };

  // Send hands bytes straight to the caller; Write puts a repeated pattern
  // through the output path again, as text that is not read as codes.
  // SentAttr is the colour the caller is taken to have.
  AvatarFilter(LocalConsole& console, uint8_t& sentAttr, TextSink send, TextSink write)
      : console_(console), sentAttr_(sentAttr), send_(std::move(send)), write_(std::move(write)) {}

  bool insertMode = false;  // AvatarInsertMode: drawn characters push the row right

  PassOn FilterAvatar(uint8_t ch) {
    if (PassesAtOnce(ch)) return {1, {char(ch)}};
    return Hold(ch);
  }
  // True while part of a command waits for the rest, or a dropped one has
  // bytes still to come.
  bool Holding() const { return !held_.empty() || skip_ > 0; }
  // True when FilterAvatar would give Ch back at once, touching nothing.
  bool PassesAtOnce(uint8_t ch) const { return !Holding() && PlainByte(ch); }
  // True for a byte that starts no command.
  static constexpr bool PlainByte(uint8_t ch) {
    return ch != kClear && ch != kCommand && ch != kRepeat;
  }

  static constexpr uint8_t kClear = 12, kCommand = 22, kRepeat = 25;

 private:
  PassOn Hold(uint8_t ch);
  // The length of the command held so far; 0 while it is not yet known.
  std::size_t CommandLength() const;
  void CarryOut(const PString& command);
  void ScrollArea(const PString& command, bool up);
  void FillArea(uint8_t attr, uint8_t ch, int height, int width);
  void RepeatPattern(const PString& command);
  int LastRow() const { return console_.WindowBottom(); }

  LocalConsole& console_;
  uint8_t& sentAttr_;
  TextSink send_;
  TextSink write_;
  PString held_;                   // AvatarBuffer
  bool expanding_ = false;         // a repeated pattern is being written
  bool patternInPattern_ = false;  // the pattern held was begun while expanding
  std::size_t skip_ = 0;           // bytes of a dropped pattern still to come
};

}  // namespace moki
