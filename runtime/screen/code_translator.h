// The code translator: the embedded colour, cursor and information codes of
// any text on its way to the caller. Fed one character at a time by the output
// channel, so a code split across two writes still works.
//
// For now every character passes unchanged; the text-codes work fills this in
// behind the same two calls.
#pragma once

#include "support/pstring.h"

namespace moki {

class CodeTranslator {
 public:
  // The text to send and draw in place of Ch; empty while a code is collected.
  PString TranslateChar(char ch);
  // The text of one ^F or ^K code, with no action taken and no state touched
  // (used to measure a line for centring).
  PString CodeText(char kind, char ch) const;
  // Text another node's user wrote is untrusted: codes that run a command or
  // show a file must not act while it passes.
  void SetTrusted(bool trusted) { trusted_ = trusted; }
  bool Trusted() const { return trusted_; }

 private:
  bool trusted_ = true;
};

}  // namespace moki
