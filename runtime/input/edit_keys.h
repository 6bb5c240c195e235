// The keys an editing service acts on, out of the PC key stream that
// GetKey answers: extended keys come as NUL and a scan code; a caller's
// terminal keys the poll did not turn into scan codes (ESC [ 3 ~, ESC O H
// and the like) come as their bytes, and are read whole here so that their
// ESC is not taken for the Esc key. A lone ESC, with nothing behind it, is
// Esc. Fed one key at a time; all state in the object.
#pragma once

#include <cstdint>

namespace moki {

enum class EditKey {
  kNone,     // nothing yet, or a key no service acts on
  kChar,     // a character, in `ch`
  kControl,  // another control key (Ctrl-A to Ctrl-Z but these), in `ch`
  kEnter,
  kBackspace,
  kDelete,
  kEscape,
  kLeft,
  kRight,
  kUp,
  kDown,
  kHome,
  kEnd,
};

struct EditEvent {
  EditKey key = EditKey::kNone;
  char ch = 0;
  bool operator==(const EditEvent&) const = default;
};

class EditKeyDecoder {
 public:
  // One key of the stream; `more` is true when another key already waits
  // (what tells a caller's escape sequence from the Esc key).
  EditEvent Feed(char key, bool more);

 private:
  enum class State { kGround, kScan, kEscape, kCsi, kSs3 };
  static constexpr int kMostParameterBytes = 8;
  EditEvent Ground(char key, bool more);
  EditEvent Final(uint8_t final);
  State state_ = State::kGround;
  int parameter_ = 0;       // the first number of a CSI sequence
  int parameterBytes_ = 0;  // how many bytes the sequence has had
  bool firstDone_ = false;  // a ';' ended the first number
};

}  // namespace moki
