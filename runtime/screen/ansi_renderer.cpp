// The local ANSI interpreter; see ansi_renderer.h.
#include "runtime/screen/ansi_renderer.h"

#include <algorithm>

namespace moki {
namespace {

// ANSI colour number to PC colour number (the map is its own inverse).
constexpr std::array<uint8_t, 8> kAnsiColourMap = {0, 4, 2, 6, 1, 5, 3, 7};

bool DrawnWithoutInsert(uint8_t ch) {
  return ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 13;
}

}  // namespace

void AnsiRenderer::Step(uint8_t ch) {
  RenderRun(std::string_view(reinterpret_cast<const char*>(&ch), 1));
}

void AnsiRenderer::RenderRun(std::string_view run) {
  const auto* p = reinterpret_cast<const uint8_t*>(run.data());
  const auto* last = p + run.size();
  while (p < last) {
    if (escapePending_) {
      p = Sequence(p, last);
    } else if (insertMode_) {
      DrawInserting(*p++);
    } else {
      p = console_.WriteUntil(p, last, kEscape);
      if (p < last) {
        escapePending_ = true;
        ++p;
      }
    }
  }
}

void AnsiRenderer::DrawInserting(uint8_t ch) {
  if (ch == kEscape) {
    escapePending_ = true;
    return;
  }
  if (!DrawnWithoutInsert(ch)) console_.InsertCell();
  console_.WriteChar(ch);
}

// The bytes of a sequence up to its end or the run's. The index stays in a
// local while they last: a store into the parameters could otherwise change
// it, for all the compiler knows.
const uint8_t* AnsiRenderer::Sequence(const uint8_t* p, const uint8_t* last) {
  int index = paramIndex_;
  while (p < last) {
    const uint8_t ch = *p++;
    const unsigned digit = ch - unsigned{'0'};
    if (digit <= 9) {
      // Parameters never pass 255; one that would ends its sequence unheard.
      if (index == 0) index = 1;
      if (index > kMaxParams) continue;
      uint8_t& value = params_[index];
      if (value < 25 || (value == 25 && digit < 6)) {
        value = static_cast<uint8_t>(value * 10 + digit);
        continue;
      }
      escapePending_ = false;
      break;
    }
    if (ch == ';') {
      if (index == 0) index = 1;
      if (index <= kMaxParams) ++index;
    } else if (ch == '[') {
      // Only the parameters up to the index were ever set.
      for (int i = std::min(index, kMaxParams); i > 0; --i) params_[i] = 0;
      index = 0;
    } else if (ch != kEscape) {
      paramIndex_ = index;
      escapePending_ = false;
      Final(ch);
      return p;
    }
  }
  paramIndex_ = index;
  return p;
}

void AnsiRenderer::Final(uint8_t ch) {
  const int x = console_.WhereX(), y = console_.WhereY();
  const int n = Count();
  switch (ch) {
    case 'A':
      if (n < y) console_.GotoXY(x, y - n);
      break;
    case 'B':
      console_.GotoXY(x, y + n);
      break;
    case 'C':
      console_.GotoXY(x + n, y);
      break;
    case 'D':
      if (n < x) console_.GotoXY(x - n, y);
      break;
    case 'H':
    case 'f': {
      const int row = params_[1] == 0 ? 1 : params_[1];
      const int column = params_[2] == 0 ? 1 : params_[2];
      console_.GotoXY(column, row);
      break;
    }
    case 'J':
      if (params_[1] == 2) console_.ClearWindow();
      break;
    case 'K':
      console_.ClearToEol();
      break;
    case 'L':
      for (int i = 0; i < n; ++i) console_.InsertLine();
      break;
    case 'M':
      for (int i = 0; i < n; ++i) console_.DeleteLine();
      break;
    case 'm':
      SelectGraphicRendition();
      break;
    case 's':
      savedColumn_ = x;
      savedRow_ = y;
      break;
    case 'u':
      console_.GotoXY(savedColumn_, savedRow_);
      break;
    default:
      break;
  }
}

void AnsiRenderer::SelectGraphicRendition() {
  const int last = paramIndex_ == 0 ? 1 : std::min(paramIndex_, kMaxParams);
  for (int i = 1; i <= last; ++i) ApplyAttribute(params_[i]);
  sentAttr_ = console_.currentAttr;
}

// Keeps the background, sets colour and intensity, clears blink.
void AnsiRenderer::SetForeground(uint8_t colour) {
  uint8_t& attr = console_.currentAttr;
  attr = static_cast<uint8_t>((attr & 0x70) | (colour & 0x0F));
}

void AnsiRenderer::ApplyAttribute(int p) {
  uint8_t& attr = console_.currentAttr;
  if (p >= 30 && p <= 37) {
    attr = static_cast<uint8_t>((attr & 0xF8) | kAnsiColourMap[p - 30]);
    return;
  }
  if (p >= 40 && p <= 47) {
    attr = static_cast<uint8_t>((attr & 0x8F) | (kAnsiColourMap[p - 40] << 4));
    return;
  }
  switch (p) {
    case 0:
    case 27:
      attr = 0x07;
      break;
    case 1:
      attr |= 0x08;
      break;
    case 2:
    case 22:
      attr &= 0xF7;
      break;
    case 4:
      SetForeground(1);
      break;
    case 5:
      attr |= 0x80;
      break;
    case 7:
      attr = 0x70;
      break;
    case 8:
      attr = 0x00;
      break;
    case 24:
      SetForeground(7);
      break;
    case 25:
      SetForeground(sentAttr_ & 0x0F);
      break;
    default:
      break;
  }
}

}  // namespace moki
