// The key decoder's states and tables. Sequences follow ECMA-48's shape
// (ESC [ parameters final, ESC O final) with the key numbers xterm and the
// VT220 use; xterm's modifier parameter is 1 plus a mask of Shift 1, Alt 2,
// Ctrl 4 (Meta 8 counts as Alt).
#include "platform/key_decoder.h"

#include "platform/cp437.h"

namespace moki {
namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kAltOScan = 24;

// PC scan codes of the editing and cursor keys.
constexpr uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
constexpr uint8_t kHome = 71, kEnd = 79, kPgUp = 73, kPgDn = 81, kIns = 82, kDel = 83;

// First scan code of F1 plain, with Shift, with Ctrl and with Alt.
constexpr uint8_t kF1 = 59, kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;

// The PC scan code of each letter key, A to Z: Alt with a letter delivers it.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// ESC [ n ~ : the VT220's editing keypad and function keys. 7 and 8 are
// rxvt's Home and End; 16 is a gap the VT220 left between F5 and F6.
struct TildeKey {
  uint8_t scan;      // an editing key, or 0
  uint8_t function;  // a function key number, or 0
};
constexpr TildeKey kTildeKeys[22] = {
    {0, 0},    {kHome, 0}, {kIns, 0}, {kDel, 0}, {kEnd, 0}, {kPgUp, 0}, {kPgDn, 0}, {kHome, 0},
    {kEnd, 0}, {0, 0},     {0, 0},    {0, 1},    {0, 2},    {0, 3},     {0, 4},     {0, 5},
    {0, 0},    {0, 6},     {0, 7},    {0, 8},    {0, 9},    {0, 10},
};

// Cursor keys by final byte, the same after ESC [ and ESC O.
uint8_t CursorScan(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    default:
      return 0;
  }
}

bool IsLetter(uint8_t byte) {
  return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

bool IsValidCodePoint(char32_t cp, char32_t minimum) {
  return cp >= minimum && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

}  // namespace

void KeyDecoder::Feed(uint8_t byte, int64_t nowMs) {
  Expire(nowMs);
  now_ = nowMs;
  // ESC restarts every state: a sequence cut short by a new one is dropped.
  if (byte == kEsc) {
    switch (state_) {
      case State::kGround:
        StartSequence(State::kEscape, false, nowMs);
        return;
      case State::kEscape:
        StartSequence(State::kEscEscape, false, nowMs);
        return;
      case State::kEscEscape:
        Emit(kEsc);
        StartSequence(State::kEscEscape, false, nowMs);
        return;
      default:
        StartSequence(State::kEscape, false, nowMs);
        return;
    }
  }
  switch (state_) {
    case State::kGround:
      Ground(byte);
      break;
    case State::kEscape:
      AfterEscape(byte);
      break;
    case State::kEscEscape:
      AfterEscEscape(byte);
      break;
    case State::kCsi:
      CsiByte(byte);
      break;
    case State::kSs3:
      Ss3Byte(byte);
      break;
    case State::kLinuxFn:
      LinuxFnByte(byte);
      break;
    case State::kUtf8:
      Utf8Byte(byte);
      break;
  }
}

void KeyDecoder::Expire(int64_t nowMs) {
  if (state_ == State::kGround || nowMs < deadline_) return;
  const State expired = state_;
  state_ = State::kGround;
  switch (expired) {
    case State::kEscape:
      Emit(kEsc);
      break;
    case State::kEscEscape:
      Emit(kEsc);
      Emit(kEsc);
      break;
    case State::kSs3:
      // ESC O with nothing after it was Alt-O, not a sequence.
      if (!anyParameter_) {
        if (alt_) Emit(kEsc);
        EmitExtended(kAltOScan);
      }
      break;
    default:
      break;  // an incomplete sequence or character: dropped
  }
}

uint8_t KeyDecoder::NextKey() {
  const uint8_t key = queue_[head_];
  head_ = (head_ + 1) % kQueueSize;
  --count_;
  return key;
}

void KeyDecoder::Ground(uint8_t byte) {
  if (byte >= 0x80) {
    Utf8Lead(byte);
    return;
  }
  switch (byte) {
    case 0:
      return;  // Ctrl-Space: a lone NUL would start a false extended key
    case '\n':
      Emit('\r');
      return;
    case 127:
      Emit('\b');
      return;
    default:
      Emit(byte);
      return;
  }
}

void KeyDecoder::AfterEscape(uint8_t byte) {
  if (byte == '[') {
    StartSequence(State::kCsi, false, now_);
  } else if (byte == 'O') {
    StartSequence(State::kSs3, false, now_);
  } else if (IsLetter(byte)) {
    state_ = State::kGround;
    EmitExtended(kLetterScan[(byte | 0x20) - 'a']);
  } else {
    // Esc typed just before another key: both keys, in order.
    state_ = State::kGround;
    Emit(kEsc);
    Ground(byte);
  }
}

void KeyDecoder::AfterEscEscape(uint8_t byte) {
  if (byte == '[') {
    StartSequence(State::kCsi, true, now_);
  } else if (byte == 'O') {
    StartSequence(State::kSs3, true, now_);
  } else {
    Emit(kEsc);
    AfterEscape(byte);
  }
}

void KeyDecoder::StartSequence(State state, bool alt, int64_t nowMs) {
  state_ = state;
  deadline_ = nowMs + kEscTimeoutMs;
  alt_ = alt;
  unknown_ = false;
  anyParameter_ = false;
  paramIndex_ = 0;
  params_ = {};
}

// Digits and separators of a sequence; false when Byte is not one.
bool KeyDecoder::ParameterByte(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    anyParameter_ = true;
    if (paramIndex_ < kMaxParams) {
      uint16_t& p = params_[paramIndex_];
      if (p < 10000) p = static_cast<uint16_t>(p * 10 + (byte - '0'));
    }
    return true;
  }
  if (byte == ';') {
    anyParameter_ = true;
    if (++paramIndex_ >= kMaxParams) unknown_ = true;
    return true;
  }
  if ((byte >= 0x3A && byte <= 0x3F) || (byte >= 0x20 && byte <= 0x2F)) {
    // Sub-parameters, private markers and intermediates: no key of ours.
    anyParameter_ = true;
    unknown_ = true;
    return true;
  }
  return false;
}

void KeyDecoder::CsiByte(uint8_t byte) {
  deadline_ = now_ + kEscTimeoutMs;
  if (byte == '[' && !anyParameter_) {
    StartSequence(State::kLinuxFn, alt_, now_);
    return;
  }
  if (ParameterByte(byte)) return;
  if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    if (!unknown_) FinishCsi(byte);
    return;
  }
  Abandon(byte);
}

void KeyDecoder::Ss3Byte(uint8_t byte) {
  deadline_ = now_ + kEscTimeoutMs;
  if (ParameterByte(byte)) return;
  if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    if (!unknown_) FinishSs3(byte);
    return;
  }
  Abandon(byte);
}

void KeyDecoder::LinuxFnByte(uint8_t byte) {
  state_ = State::kGround;
  if (byte >= 'A' && byte <= 'E') {
    FunctionKey(byte - 'A' + 1, alt_ ? 3 : 0);
  } else if (byte < 0x20 || byte >= 0x7F) {
    Ground(byte);
  }
}

// A byte that cannot be part of the sequence: the sequence is dropped and the
// byte is a key of its own.
void KeyDecoder::Abandon(uint8_t byte) {
  state_ = State::kGround;
  Ground(byte);
}

void KeyDecoder::FinishCsi(uint8_t final) {
  const int first = params_[0];
  const int modifier = paramIndex_ >= 1 ? params_[1] : 0;
  if (final == '~') {
    if (first >= static_cast<int>(std::size(kTildeKeys))) return;
    const TildeKey key = kTildeKeys[first];
    if (key.function != 0) {
      FunctionKey(key.function, modifier);
    } else if (key.scan != 0) {
      EmitExtended(key.scan);
    }
    return;
  }
  if (final >= 'P' && final <= 'S') {
    FunctionKey(final - 'P' + 1, modifier);
    return;
  }
  // Modified cursor keys arrive as the plain key, as a PC keyboard with
  // Shift or Alt held gives them.
  if (const uint8_t scan = CursorScan(final)) EmitExtended(scan);
}

void KeyDecoder::FinishSs3(uint8_t final) {
  // Older xterms put the modifier alone after ESC O (ESC O 3 P).
  const int modifier = paramIndex_ >= 1 ? params_[1] : params_[0];
  if (final >= 'P' && final <= 'S') {
    FunctionKey(final - 'P' + 1, modifier);
  } else if (final == 'M') {
    Emit('\r');  // keypad Enter in application mode
  } else if (final >= 'j' && final <= 'y') {
    Emit(static_cast<uint8_t>("*+,-./0123456789"[final - 'j']));
  } else if (const uint8_t scan = CursorScan(final)) {
    EmitExtended(scan);
  }
}

void KeyDecoder::FunctionKey(int number, int modifier) {
  const int mask = modifier > 1 ? modifier - 1 : 0;
  const bool shift = mask & 1;
  const bool alt = alt_ || (mask & 10);
  const bool ctrl = mask & 4;
  const int offset = number - 1;
  if (!shift && !alt && !ctrl) {
    EmitExtended(static_cast<uint8_t>(kF1 + offset));
  } else if (shift && !alt && !ctrl) {
    EmitExtended(static_cast<uint8_t>(kShiftF1 + offset));
  } else if (ctrl && !alt && !shift) {
    EmitExtended(static_cast<uint8_t>(kCtrlF1 + offset));
  } else if (alt && !ctrl && !shift) {
    EmitExtended(static_cast<uint8_t>(kAltF1 + offset));
  }
  // Other combinations have no PC key.
}

void KeyDecoder::Utf8Lead(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    codePoint_ = byte & 0x1F;
    minimum_ = 0x80;
    continuations_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    codePoint_ = byte & 0x0F;
    minimum_ = 0x800;
    continuations_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    codePoint_ = byte & 0x07;
    minimum_ = 0x10000;
    continuations_ = 3;
  } else {
    return;  // a stray continuation byte or no UTF-8 at all
  }
  state_ = State::kUtf8;
  deadline_ = now_ + kEscTimeoutMs;
}

void KeyDecoder::Utf8Byte(uint8_t byte) {
  if (byte < 0x80 || byte > 0xBF) {
    Abandon(byte);
    return;
  }
  deadline_ = now_ + kEscTimeoutMs;
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--continuations_ > 0) return;
  state_ = State::kGround;
  if (!IsValidCodePoint(codePoint_, minimum_)) return;
  const int pc = Utf8ToCp437(codePoint_);
  // Characters without a CP437 byte are dropped; so is one that would read
  // as the NUL of an extended key.
  if (pc > 0) Emit(static_cast<uint8_t>(pc));
}

void KeyDecoder::Emit(uint8_t key) {
  if (count_ == kQueueSize) return;
  queue_[(head_ + count_) % kQueueSize] = key;
  ++count_;
}

void KeyDecoder::EmitExtended(uint8_t scanCode) {
  // Both bytes or neither, so an overflow never leaves a NUL without its code.
  if (kQueueSize - count_ < 2) return;
  Emit(0);
  Emit(scanCode);
}

}  // namespace moki
