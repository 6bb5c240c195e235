// The editing keys out of the PC key stream; see edit_keys.h.
#include "runtime/input/edit_keys.h"

namespace moki {
namespace {

constexpr char kEsc = 0x1b;

EditEvent Of(EditKey key) {
  return {key, 0};
}

EditEvent Scan(uint8_t scan) {
  switch (scan) {
    case 72:
      return Of(EditKey::kUp);
    case 80:
      return Of(EditKey::kDown);
    case 75:
      return Of(EditKey::kLeft);
    case 77:
      return Of(EditKey::kRight);
    case 71:
      return Of(EditKey::kHome);
    case 79:
      return Of(EditKey::kEnd);
    case 83:
      return Of(EditKey::kDelete);
    default:
      return {};
  }
}

// The final byte of ESC O x, and of ESC [ x without a number.
EditEvent Letter(uint8_t final) {
  switch (final) {
    case 'A':
      return Of(EditKey::kUp);
    case 'B':
      return Of(EditKey::kDown);
    case 'C':
      return Of(EditKey::kRight);
    case 'D':
      return Of(EditKey::kLeft);
    case 'H':
      return Of(EditKey::kHome);
    case 'F':
      return Of(EditKey::kEnd);
    default:
      return {};
  }
}

}  // namespace

EditEvent EditKeyDecoder::Feed(char key, bool more) {
  const auto b = static_cast<uint8_t>(key);
  switch (state_) {
    case State::kGround:
      return Ground(key, more);
    case State::kScan:
      state_ = State::kGround;
      return Scan(b);
    case State::kEscape:
      if (key == '[') {
        state_ = State::kCsi;
        parameter_ = 0;
        parameterBytes_ = 0;
        firstDone_ = false;
        return {};
      }
      if (key == 'O') {
        state_ = State::kSs3;
        return {};
      }
      // Alt with a key, as some terminals send it: no editing key.
      state_ = State::kGround;
      return {};
    case State::kSs3:
      state_ = State::kGround;
      return Letter(b);
    case State::kCsi:
      if (b >= 0x40 && b <= 0x7e) {
        state_ = State::kGround;
        return Final(b);
      }
      if (b < 0x20 || b > 0x3f || ++parameterBytes_ > kMostParameterBytes) {
        // Not a sequence after all; the key starts afresh.
        state_ = State::kGround;
        return Ground(key, more);
      }
      if (b == ';') {
        firstDone_ = true;
      } else if (b >= '0' && b <= '9' && !firstDone_ && parameter_ < 1000) {
        parameter_ = parameter_ * 10 + (b - '0');
      }
      return {};
  }
  return {};
}

EditEvent EditKeyDecoder::Ground(char key, bool more) {
  switch (key) {
    case '\0':
      state_ = State::kScan;
      return {};
    case kEsc:
      if (more) {
        state_ = State::kEscape;
        return {};
      }
      return Of(EditKey::kEscape);
    case '\r':
      return Of(EditKey::kEnter);
    case '\b':
      return Of(EditKey::kBackspace);
    default:
      break;
  }
  const auto b = static_cast<uint8_t>(key);
  if (b == 0x7f) return {};
  if (b < 0x20) return {EditKey::kControl, key};
  return {EditKey::kChar, key};
}

EditEvent EditKeyDecoder::Final(uint8_t final) {
  if (final != '~') return Letter(final);
  switch (parameter_) {
    case 1:
    case 7:
      return Of(EditKey::kHome);
    case 4:
    case 8:
      return Of(EditKey::kEnd);
    case 3:
      return Of(EditKey::kDelete);
    default:
      return {};
  }
}

}  // namespace moki
