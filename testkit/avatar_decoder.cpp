// The kit's AVATAR decoder; see avatar_decoder.h.
#include "testkit/avatar_decoder.h"

#include <array>

namespace moki::testing {
namespace {

constexpr uint8_t kClear = 0x0C, kCommand = 0x16, kRepeatChar = 0x19, kPattern = 25;
// Each ^V command's whole length by its second byte (0: none); a pattern's
// (25) depends on its third byte.
constexpr std::array<uint8_t, 15> kLength = {0, 3, 2, 2, 2, 2, 2, 2, 4, 2, 7, 7, 5, 6, 2};

uint8_t At(const std::string& s, std::size_t i) {
  return static_cast<uint8_t>(s[i]);
}

std::string Csi(int n, char final) {
  return "\x1b[" + std::to_string(n) + final;
}

// A PC attribute byte as SGR: red and blue change places.
std::string Sgr(uint8_t attr) {
  constexpr int kAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string sgr = "\x1b[0";
  if (attr & 0x08) sgr += ";1";
  if (attr & 0x80) sgr += ";5";
  sgr += ";3" + std::to_string(kAnsi[attr & 7]) + ";4" + std::to_string(kAnsi[attr >> 4 & 7]) + "m";
  return sgr;
}

// `lines` rows of `columns` cells from the cursor, filled with `ch` in
// `attr`, cut at the right edge (no wrap while it is drawn); the cursor
// stays where it was, the colour is `attr` after it.
std::string Fill(uint8_t attr, uint8_t ch, int lines, int columns) {
  std::string out =
      "\x1b"
      "7\x1b[?7l";
  for (int line = 0; line < lines && columns > 0; ++line) {
    out +=
        "\x1b"
        "8" +
        Sgr(attr);
    if (line > 0) out += Csi(line, 'B');
    out.append(static_cast<std::size_t>(columns), static_cast<char>(ch));
  }
  return out +
         "\x1b[?7h\x1b"
         "8" +
         Sgr(attr);
}

}  // namespace

void AvatarDecoder::Take(uint8_t byte, std::string& out) {
  if (held_.empty()) {
    if (byte != kClear && byte != kCommand && byte != kRepeatChar) {
      out.push_back(static_cast<char>(byte));
      return;
    }
  }
  held_.push_back(static_cast<char>(byte));
  std::size_t length = 0;
  const uint8_t lead = At(held_, 0);
  if (lead == kClear) {
    length = 1;
  } else if (lead == kRepeatChar) {
    length = 3;
  } else if (held_.size() >= 2) {
    const uint8_t kind = At(held_, 1);
    if (kind < kLength.size() && kLength[kind] != 0) {
      length = kLength[kind];
    } else if (kind != kPattern) {
      held_.clear();  // no command: dropped
      return;
    } else if (held_.size() >= 3) {
      length = At(held_, 2) + 4u;
    }
  }
  if (length == 0 || held_.size() < length) return;
  CarryOut(out);
  held_.clear();
}

void AvatarDecoder::Repeat(const std::string& pattern, int count, std::string& out) {
  // A pattern holds text and commands, but no pattern of its own.
  inPattern_ = true;
  for (int i = 0; i < count; ++i) {
    for (char c : pattern) Take(static_cast<uint8_t>(c), out);
  }
  inPattern_ = false;
}

void AvatarDecoder::CarryOut(std::string& out) {
  const std::string command = held_;
  held_.clear();
  const uint8_t lead = At(command, 0);
  if (insert_) out += "\x1b[4l";
  insert_ = false;
  if (lead == kClear) {
    out += Sgr(3) + "\x1b[2J\x1b[H";
    return;
  }
  if (lead == kRepeatChar) {
    out.append(At(command, 2), static_cast<char>(command[1]));
    return;
  }
  const uint8_t kind = At(command, 1);
  switch (kind) {
    case 1:
      out += Sgr(At(command, 2) & 0x7F);
      break;
    case 2:
      out += "\x1b[5m";
      break;
    case 3:
      out += Csi(1, 'A');
      break;
    case 4:
      out += Csi(1, 'B');
      break;
    case 5:
      out += Csi(1, 'D');
      break;
    case 6:
      out += Csi(1, 'C');
      break;
    case 7:
      out += "\x1b[K";
      break;
    case 8:
      out += "\x1b[" + std::to_string(At(command, 2)) + ";" + std::to_string(At(command, 3)) + "H";
      break;
    case 9:
      out += "\x1b[4h";
      insert_ = true;
      break;
    case 10:
    case 11: {
      // Lines, then the area's top, left, bottom and right.
      const int lines = At(command, 2), top = At(command, 3), bottom = At(command, 5);
      out +=
          "\x1b"
          "7\x1b[" +
          std::to_string(top) + ";" + std::to_string(bottom) + "r" +
          Csi(lines == 0 ? bottom - top + 1 : lines, kind == 10 ? 'S' : 'T') +
          "\x1b[r\x1b"
          "8";
      break;
    }
    case 12:
      out += Fill(At(command, 2) & 0x7F, ' ', At(command, 3), At(command, 4));
      break;
    case 13:
      out += Fill(At(command, 2), At(command, 3), At(command, 4), At(command, 5));
      break;
    case 14:
      out += "\x1b[P";
      break;
    case kPattern:
      if (!inPattern_)
        Repeat(command.substr(3, At(command, 2)), At(command, command.size() - 1), out);
      break;
    default:
      break;
  }
}

}  // namespace moki::testing
