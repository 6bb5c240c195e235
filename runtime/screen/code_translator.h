// The code translator: the embedded colour, cursor and information codes of
// any text on its way to the caller. Fed one character at a time by the output
// channel; all of its state is here, so a code split across two writes still
// works.
//
// Two kinds of code:
//   grave codes   \x60 letter [argument] ":"   colours, cursor moves, clears
//   control codes ^F x, ^K x (facts, colours, prompts, display files),
//                 ^A ^G ^L ^W (wait, bell, clear, pause), ^X cmd "|"
// What a code does is left to CodeActions, so the machine itself touches
// nothing but its own state and can be driven alone.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace moki {

// What the codes act on. The runtime's parts answer these; a test or a fuzz
// target can record them instead.
class CodeActions {
 public:
  virtual ~CodeActions() = default;
  virtual bool ColourCaller() const = 0;  // ANSI or AVATAR: the A code acts
  virtual void SetAttribute(uint8_t attr) = 0;
  virtual void SetForeground(uint8_t colour) = 0;
  virtual void SetBackground(uint8_t colour) = 0;
  virtual void HighIntensity() = 0;
  virtual void LowIntensity() = 0;
  virtual void ClearToEol() = 0;
  virtual void ClearScreen() = 0;
  virtual int CursorColumn() const = 0;
  virtual int CursorRow() const = 0;
  virtual void MoveCursor(uint8_t column, uint8_t row) = 0;
  virtual void SendRepeated(char ch, uint8_t count) = 0;
  virtual void WaitForEnter() = 0;
  virtual void BeepCaller() = 0;
  virtual void WaitOneSecond() = 0;
  virtual void HangUp() = 0;
  virtual bool ControlXEnabled() const = 0;
  virtual void ShowDisplayFile(const PString& name) = 0;
  virtual void RunCommand(const PString& commandLine) = 0;
  virtual PString Prompt(uint16_t number) = 0;
  // The text of a ^F or ^K fact; empty for a code without one.
  virtual PString FactText(char kind, char ch) const = 0;
};

class CodeTranslator {
 public:
  static constexpr char kGrave = '\x60';
  static constexpr char kFactF = '\x06';
  static constexpr char kFactK = '\x0b';
  static constexpr std::size_t kPendingCodeMax = 10;
  static constexpr std::size_t kCollectMax = 80;

  explicit CodeTranslator(CodeActions& actions) : actions_(actions) {}

  bool graveCodesEnabled = true;    // GraveCodesEnabled
  bool controlCodesEnabled = true;  // ControlCodesEnabled

  // The text to send and draw in place of Ch; empty while a code is collected.
  // Inline for the common case, a plain character with no code open.
  PString TranslateChar(char ch) {
    if (PassesUnchanged(ch)) return PString(1, ch);
    return Translate(ch);
  }
  // True when TranslateChar would give Ch back as it is and act on nothing,
  // so the output path may skip the call.
  bool PassesUnchanged(char ch) const { return Idle() && PlainChar(ch); }
  // True while no code is open.
  bool Idle() const {
    return pendingCode_.empty() && !pendingK_ && !pendingF_ && !colourActive_ && !promptActive_ &&
           !fileName_.active && !command_.active;
  }
  // True for a character that starts no code.
  static constexpr bool PlainChar(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c != kGrave && (c >= ' ' || ((kCodeControls >> c) & 1) == 0);
  }
  // The text of one ^F or ^K code, with no action taken and no state touched
  // (used to measure a line for centring).
  PString CodeText(char kind, char ch) const;
  // Text another node's user wrote is untrusted: while it passes, a command
  // (^X) or display file (^K!) is collected and dropped, never acted on. A
  // change of trust ends such a collection unacted, so neither side can
  // finish what the other began.
  void SetTrusted(bool trusted);
  bool Trusted() const { return trusted_; }

 private:
  // The control bytes that are codes (ControlStage): ^A ^F ^G ^K ^L ^W ^X ^Z.
  static constexpr uint32_t kCodeControls = (1u << 1) | (1u << 6) | (1u << 7) | (1u << 11) |
                                            (1u << 12) | (1u << 23) | (1u << 24) | (1u << 26);
  // A name or command line collected up to its "|".
  // Beyond kCollectMax characters the rest is dropped, as the BBS does.
  struct Collection {
    bool active = false;
    bool inert = false;  // untrusted text began it: dropped at its end
    PString text;
    void Start(bool dropped) { *this = Collection{true, dropped, {}}; }
  };

  // Ends an open display-file name or command line unacted.
  void EndCollections();
  PString Translate(char ch);
  bool GraveStage(char ch, PString* result);
  PString FlushGrave();
  void RunGrave(const PString& code);
  PString ControlStage(char ch);
  PString KCode(char ch);
  bool Collect(Collection& c, char ch);
  CodeActions& actions_;
  bool trusted_ = true;
  PString pendingCode_;
  bool pendingK_ = false, pendingF_ = false;
  bool colourActive_ = false, promptActive_ = false;
  PString digits_;  // of a colour or prompt number
  Collection fileName_, command_;
};

}  // namespace moki
