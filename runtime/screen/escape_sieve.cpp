// The sieve's states; see escape_sieve.h.
#include "runtime/screen/escape_sieve.h"

namespace moki {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kBell = '\x07';

bool StartsAString(char ch) {
  return ch == ']' || ch == 'P' || ch == '_' || ch == '^' || ch == 'X';
}
bool Intermediate(char ch) {
  return ch >= 0x20 && ch <= 0x2F;
}
bool ParameterOrIntermediate(char ch) {
  return ch >= 0x20 && ch <= 0x3F;
}
bool Final(char ch) {
  return ch >= 0x40 && ch <= 0x7E;
}
// SGR and the cursor moves.
bool AllowedFinal(char ch) {
  return ch == 'm' || (ch >= 'A' && ch <= 'D') || ch == 'H' || ch == 'f';
}
bool PlainParameter(char ch) {
  return (ch >= '0' && ch <= '9') || ch == ';';
}

}  // namespace

void EscapeSieve::Reset() {
  Drop();
}

std::string_view EscapeSieve::Drop() {
  state_ = State::kText;
  held_.clear();
  return {};
}

// An ESC always begins a sequence afresh; what was held before it is dropped.
std::string_view EscapeSieve::Restart() {
  state_ = State::kEscape;
  held_.assign(1, kEscape);
  return {};
}

std::string_view EscapeSieve::Take(char ch) {
  switch (state_) {
    case State::kText:
      if (ch == kEscape) return Restart();
      one_ = ch;
      return {&one_, 1};
    case State::kEscape:
      return AfterEscape(ch);
    case State::kControl:
      return InControl(ch);
    case State::kString:
      if (ch == kBell) return Drop();
      if (ch == kEscape) state_ = State::kStringEscape;
      return {};
    case State::kStringEscape:
      // ESC backslash ends the string; any other ESC ends it and begins anew.
      if (ch == '\\') return Drop();
      Restart();
      return AfterEscape(ch);
    case State::kIntermediate:
      if (ch == kEscape) return Restart();
      if (Intermediate(ch)) return {};
      return Drop();
  }
  return Drop();
}

std::string_view EscapeSieve::AfterEscape(char ch) {
  if (ch == kEscape) return Restart();
  if (ch == '[') {
    state_ = State::kControl;
    allowed_ = true;
    held_.push_back(ch);
    return {};
  }
  if (StartsAString(ch)) {
    state_ = State::kString;
    held_.clear();
    return {};
  }
  if (Intermediate(ch)) {
    state_ = State::kIntermediate;
    held_.clear();
    return {};
  }
  // ESC and one byte: a reset, a keypad mode, a cursor save... dropped.
  return Drop();
}

// Parameters and intermediates up to a final byte; any other byte ends the
// sequence, dropped with it.
std::string_view EscapeSieve::InControl(char ch) {
  if (ch == kEscape) return Restart();
  if (ParameterOrIntermediate(ch)) {
    if (!PlainParameter(ch) || held_.size() + 1 >= kLongestSequence) allowed_ = false;
    if (allowed_) held_.push_back(ch);
    return {};
  }
  if (!Final(ch) || !allowed_ || !AllowedFinal(ch)) return Drop();
  held_.push_back(ch);
  state_ = State::kText;
  return held_;
}

}  // namespace moki
