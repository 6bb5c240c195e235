// The escape sequences another user's text may send: colours (SGR) and
// cursor moves (CUU, CUD, CUF, CUB, CUP, HVP) with plain decimal
// parameters. Every other sequence (OSC such as the clipboard write or the
// title, DCS and the other strings, device-status requests, private modes,
// resets, character sets) is dropped whole, so it reaches neither the caller
// nor the local screen. Fed one byte at a time; text outside a sequence
// passes as it is.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/pstring.h"

namespace moki {

class EscapeSieve {
 public:
  // Longer than any colour or move a message needs; a longer one is dropped.
  static constexpr std::size_t kLongestSequence = 32;

  // What to pass on for Ch: Ch itself outside a sequence, a whole allowed
  // sequence at its final byte, otherwise nothing. The view lasts until the
  // next call.
  std::string_view Take(char ch);
  // Drops a sequence still unfinished (at a line's end, say).
  void Reset();

 private:
  enum class State : uint8_t {
    kText,
    kEscape,        // after ESC
    kControl,       // ESC [ ...: a control sequence
    kString,        // OSC, DCS, APC, PM, SOS: up to BEL or ESC backslash
    kStringEscape,  // ESC inside a string
    kIntermediate,  // ESC, then bytes 20h-2Fh up to a final
  };
  std::string_view AfterEscape(char ch);
  std::string_view InControl(char ch);
  std::string_view Restart();
  std::string_view Drop();
  State state_ = State::kText;
  bool allowed_ = true;  // nothing in the control sequence so far rules it out
  PString held_;
  char one_ = 0;
};

}  // namespace moki
