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
// it, for all the compiler knows. A parameter is cleared when the index
// reaches it, so "[" clears nothing: those past the index read as 0.
const uint8_t* AnsiRenderer::Sequence(const uint8_t* p, const uint8_t* last) {
  int index = paramIndex_;
  while (p < last) {
    const uint8_t ch = *p++;
    const unsigned digit = ch - unsigned{'0'};
    if (digit <= 9) {
      // Parameters never pass 255; one that would ends its sequence unheard.
      if (index == 0) params_[index = 1] = 0;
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
      if (index == 0) params_[index = 1] = 0;
      if (index <= kMaxParams && ++index <= kMaxParams) params_[index] = 0;
    } else if (ch == '[') {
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
      const int row = Param(1) == 0 ? 1 : Param(1);
      const int column = Param(2) == 0 ? 1 : Param(2);
      console_.GotoXY(column, row);
      break;
    }
    case 'J':
      if (Param(1) == 2) console_.ClearWindow();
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

namespace {

// What one SGR parameter does to the attribute: attr & keep | set.
// No member defaults and no value-initialised tail: gcc 12 at -O1 and above
// emits such a constant table with its entries shifted, so every entry is
// written out below.
struct AttributeChange {
  uint8_t keep, set;
};
constexpr AttributeChange kNoChange = {0xFF, 0x00};

// 4, 24 and 25 set the foreground, keep the background and clear blink;
// 25 takes the caller's colour, so its set part is filled in as it comes.
constexpr uint8_t kForegroundKeep = 0x70;
constexpr int kSentForeground = 25;

constexpr std::array<AttributeChange, 256> kAttributeChanges = [] {
  std::array<AttributeChange, 256> t;
  for (AttributeChange& change : t) change = kNoChange;
  for (int c = 0; c < 8; ++c) {
    t[30 + c] = {0xF8, kAnsiColourMap[c]};
    t[40 + c] = {0x8F, static_cast<uint8_t>(kAnsiColourMap[c] << 4)};
  }
  t[0] = t[27] = {0x00, 0x07};
  t[1] = {0xFF, 0x08};
  t[2] = t[22] = {0xF7, 0x00};
  t[4] = {kForegroundKeep, 0x01};
  t[5] = {0xFF, 0x80};
  t[7] = {0x00, 0x70};
  t[8] = {0x00, 0x00};
  t[24] = {kForegroundKeep, 0x07};
  t[kSentForeground] = {kForegroundKeep, 0x00};
  return t;
}();

}  // namespace

void AnsiRenderer::SelectGraphicRendition() {
  const int last = paramIndex_ == 0 ? 1 : std::min(paramIndex_, kMaxParams);
  uint8_t attr = console_.currentAttr;
  const uint8_t sentForeground = sentAttr_ & 0x0F;
  for (int i = 1; i <= last; ++i) {
    const int p = Param(i);
    const AttributeChange change = kAttributeChanges[p];
    const uint8_t set = p == kSentForeground ? sentForeground : change.set;
    attr = static_cast<uint8_t>((attr & change.keep) | set);
  }
  console_.currentAttr = attr;
  sentAttr_ = attr;
}

}  // namespace moki
