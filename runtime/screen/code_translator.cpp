// The code translator's state machine. Every code ends its own state before
// it acts, because acting may write text that comes back through here.
#include "runtime/screen/code_translator.h"

#include <algorithm>
#include <string_view>

#include "support/text.h"

namespace moki {
namespace {

bool IsCommandLetter(char u) {
  return (u >= 'A' && u <= 'H') || u == 'L' || u == 'S' || u == 'X' || u == 'Y';
}

bool IsArgumentChar(char u) {
  return u == '+' || u == ',' || u == '-' || u == ':' || (u >= '0' && u <= '9');
}

bool InCodeAlphabet(char u) {
  return u == CodeTranslator::kGrave || IsArgumentChar(u) || IsCommandLetter(u);
}

uint8_t Low8(int32_t v) {
  return static_cast<uint8_t>(v & 0xFF);
}

// A place on one axis: absolute, or signed and relative to Current; never
// below 1, so both screens stay on the same cell.
uint8_t AxisPlace(std::string_view part, int current) {
  const bool relative = !part.empty() && (part[0] == '+' || part[0] == '-');
  int32_t place = TextToNumber(part);
  if (relative) place = std::max(1, current + place);
  const uint8_t low = Low8(place);
  return low == 0 ? 1 : low;
}

constexpr char kPipe = '|';
constexpr char kEscape = '\x1b';

}  // namespace

void CodeTranslator::SetTrusted(bool trusted) {
  if (trusted == trusted_) return;
  trusted_ = trusted;
  EndCollections();
}

void CodeTranslator::EndCollections() {
  fileName_ = Collection{};
  command_ = Collection{};
}

PString CodeTranslator::Translate(char ch) {
  PString result;
  if (GraveStage(ch, &result)) return result;
  return ControlStage(ch);
}

PString CodeTranslator::CodeText(char kind, char ch) const {
  return actions_.FactText(kind, ch);
}

PString CodeTranslator::FlushGrave() {
  PString text = pendingCode_ == "\x60\x60" ? PString(1, kGrave) : pendingCode_;
  pendingCode_.clear();
  return text;
}

bool CodeTranslator::GraveStage(char ch, PString* result) {
  if (!graveCodesEnabled || (ch != kGrave && pendingCode_.empty())) return false;
  const char u = UpCaseChar(ch);
  if (!InCodeAlphabet(u)) {
    *result = pendingCode_ + ch;
    pendingCode_.clear();
    return true;
  }
  pendingCode_.push_back(ch);
  const std::size_t n = pendingCode_.size();
  if ((n == 2 && !IsCommandLetter(u)) || (n > 2 && !IsArgumentChar(u))) {
    *result = FlushGrave();
    return true;
  }
  if (ch != ':') {
    // A code too long to be one is only text.
    if (n >= kPendingCodeMax) *result = FlushGrave();
    return true;
  }
  const PString code = pendingCode_;
  pendingCode_.clear();
  RunGrave(code);
  return true;
}

void CodeTranslator::RunGrave(const PString& code) {
  const char letter = UpCaseChar(code[1]);
  const std::string_view argument = std::string_view(code).substr(2, code.size() - 3);
  const std::size_t comma = argument.find(',');
  const std::string_view first = argument.substr(0, comma);
  const std::string_view second =
      comma == std::string_view::npos ? std::string_view{} : argument.substr(comma + 1);
  const bool hasSecond = comma != std::string_view::npos;
  const int x = actions_.CursorColumn(), y = actions_.CursorRow();
  switch (letter) {
    case 'A':
      if (actions_.ColourCaller()) actions_.SetAttribute(Low8(TextToNumber(argument)));
      break;
    case 'B':
      actions_.SetBackground(Low8(TextToNumber(argument)));
      break;
    case 'F':
      actions_.SetForeground(Low8(TextToNumber(argument)));
      break;
    case 'H':
      actions_.HighIntensity();
      break;
    case 'L':
      actions_.LowIntensity();
      break;
    case 'E':
      actions_.ClearToEol();
      break;
    case 'S':
      actions_.ClearScreen();
      break;
    case 'X':
      actions_.MoveCursor(AxisPlace(argument, x), Low8(y));
      break;
    case 'Y':
      actions_.MoveCursor(Low8(x), AxisPlace(argument, y));
      break;
    case 'G':
      // Without a row the cursor keeps its row.
      actions_.MoveCursor(AxisPlace(first, x), hasSecond ? AxisPlace(second, y) : Low8(y));
      break;
    case 'D': {
      // Without a count the character is sent once. Untrusted text repeats
      // no ESC: it would begin a sequence that nothing has looked at.
      const char ch = static_cast<char>(Low8(TextToNumber(first)));
      if (!trusted_ && ch == kEscape) break;
      actions_.SendRepeated(ch, hasSecond ? Low8(TextToNumber(second)) : 1);
      break;
    }
    default:  // C, the centring prefix, is the channel's
      break;
  }
}

// Adds Ch to a name or command line; true when the "|" ended it.
bool CodeTranslator::Collect(Collection& c, char ch) {
  if (ch == kPipe) {
    c.active = false;
    return true;
  }
  if (c.text.size() < kCollectMax) c.text.push_back(ch);
  return false;
}

PString CodeTranslator::ControlStage(char ch) {
  if (!controlCodesEnabled) return PString(1, ch);
  if (fileName_.active) {
    if (Collect(fileName_, ch) && !fileName_.inert) actions_.ShowDisplayFile(fileName_.text);
    return {};
  }
  if (command_.active) {
    if (Collect(command_, ch) && !command_.inert) actions_.RunCommand(command_.text);
    return {};
  }
  if (colourActive_ || promptActive_) {
    digits_.push_back(UpCaseChar(ch));
    if (colourActive_ && digits_.size() == 2) {
      colourActive_ = false;
      actions_.SetAttribute(HexToByte(digits_));
    } else if (promptActive_ && digits_.size() == 3) {
      promptActive_ = false;
      return actions_.Prompt(static_cast<uint16_t>(TextToNumber(digits_)));
    }
    return {};
  }
  if (pendingK_) {
    pendingK_ = false;
    return KCode(ch);
  }
  if (pendingF_) {
    pendingF_ = false;
    return actions_.FactText(kFactF, ch);
  }
  switch (ch) {
    case '\x01':
      actions_.WaitForEnter();
      return {};
    case kFactF:
      pendingF_ = true;
      return {};
    case '\x07':
      actions_.BeepCaller();
      return {};
    case kFactK:
      pendingK_ = true;
      return {};
    case '\x0c':
      actions_.ClearScreen();
      return {};
    case '\x17':
      actions_.WaitOneSecond();
      return {};
    case '\x18':
      // Untrusted text has its command collected and dropped whatever the
      // setting, so nothing of it shows either.
      if (!trusted_ || actions_.ControlXEnabled()) command_.Start(!trusted_);
      return {};
    case '\x1a':
      return {};
    default:
      return PString(1, ch);
  }
}

PString CodeTranslator::KCode(char ch) {
  switch (UpCaseChar(ch)) {
    case 'X':
      actions_.HangUp();
      return {};
    case '[':
      colourActive_ = true;
      digits_.clear();
      return {};
    case '\\':
      actions_.ClearToEol();
      return {};
    case ']':
      promptActive_ = true;
      digits_.clear();
      return {};
    case '!':
      fileName_.Start(!trusted_);
      return {};
    default:
      return actions_.FactText(kFactK, ch);
  }
}

}  // namespace moki
