// The AVATAR filter's commands; see avatar_filter.h.
#include "runtime/screen/avatar_filter.h"

#include <algorithm>
#include <array>

namespace moki {
namespace {

// The length of each ^V command by its second byte; 0 is no command. The
// pattern repeat (25) has a length that depends on its third byte.
constexpr std::array<uint8_t, 15> kCommandLength = {0, 3, 2, 2, 2, 2, 2, 2, 4, 2, 7, 7, 5, 6, 2};
constexpr uint8_t kPattern = 25;
// A pattern longer than this cannot be held with its header and count.
constexpr std::size_t kLongestPattern = kPStringMax - 4;

uint8_t At(const PString& s, std::size_t i) {
  return static_cast<uint8_t>(s[i]);
}

AvatarFilter::PassOn GiveBack(const PString& held) {
  AvatarFilter::PassOn out;
  out.size = static_cast<uint8_t>(held.size());
  std::copy(held.begin(), held.end(), out.bytes);
  return out;
}

}  // namespace

std::size_t AvatarFilter::CommandLength() const {
  switch (At(held_, 0)) {
    case kClear:
      return 1;
    case kRepeat:
      return 3;
    default:
      break;
  }
  if (held_.size() < 2) return 0;
  const uint8_t kind = At(held_, 1);
  if (kind < kCommandLength.size()) return kCommandLength[kind];
  if (held_.size() < 3) return 0;
  return At(held_, 2) + 4u;
}

AvatarFilter::PassOn AvatarFilter::Hold(uint8_t ch) {
  if (skip_ > 0) {
    --skip_;
    return {};
  }
  held_.push_back(static_cast<char>(ch));
  if (held_.size() == 2 && At(held_, 0) == kCommand) {
    const uint8_t kind = At(held_, 1);
    if ((kind < 1 || kind >= kCommandLength.size()) && kind != kPattern) {
      PassOn out = GiveBack(held_);
      held_.clear();
      return out;
    }
    patternInPattern_ = kind == kPattern && expanding_;
  }
  // Two kinds of pattern are dropped whole, at both ends: one begun inside
  // a repeated pattern (patterns of patterns would multiply without end),
  // and one too long ever to be held (it would hold back all output for
  // good). Given back as text instead, its bytes would reach the caller as
  // a command while acting here as text and codes.
  if (held_.size() == 3 && At(held_, 0) == kCommand && At(held_, 1) == kPattern &&
      (patternInPattern_ || At(held_, 2) > kLongestPattern)) {
    skip_ = At(held_, 2) + 1u;  // the pattern and its count
    held_.clear();
    return {};
  }
  const std::size_t length = CommandLength();
  if (length == 0 || held_.size() < length) return {};
  const PString command = std::move(held_);
  held_.clear();
  CarryOut(command);
  return {};
}

void AvatarFilter::CarryOut(const PString& command) {
  const uint8_t lead = At(command, 0);
  if (lead == kRepeat) {
    for (int i = 0; i < At(command, 2); ++i) console_.WriteChar(At(command, 1));
    send_(command);
    return;
  }
  if (lead == kClear) {
    insertMode = false;
    send_("\x16\x01\x03");
    console_.currentAttr = sentAttr_ = 3;
    console_.ClearWindow();
    send_(command);
    return;
  }
  const uint8_t kind = At(command, 1);
  if (kind == kPattern) {
    RepeatPattern(command);
    return;
  }
  insertMode = kind == 9;
  const int x = console_.WhereX(), y = console_.WhereY();
  switch (kind) {
    case 1:
      console_.currentAttr = sentAttr_ = At(command, 2) & 0x7F;
      break;
    case 2:
      console_.currentAttr = sentAttr_ = console_.currentAttr | 0x80;
      break;
    case 3:
      console_.GotoXY(x, y - 1);
      break;
    case 4:
      console_.GotoXY(x, y + 1);
      break;
    case 5:
      console_.GotoXY(x - 1, y);
      break;
    case 6:
      console_.GotoXY(x + 1, y);
      break;
    case 7:
      console_.ClearToEol();
      break;
    case 8:
      console_.GotoXY(At(command, 3), At(command, 2));
      break;
    case 10:
    case 11:
      ScrollArea(command, kind == 10);
      break;
    case 12:
      FillArea(At(command, 2) & 0x7F, ' ', At(command, 3), At(command, 4));
      break;
    case 13:
      FillArea(At(command, 2), At(command, 3), At(command, 4), At(command, 5));
      break;
    case 14:
      console_.DeleteCell(sentAttr_);
      break;
    default:  // 9: insert mode, set above
      break;
  }
  send_(command);
}

// The area's edges count from 1; 0 means 1, and each edge stays on the
// screen's window.
void AvatarFilter::ScrollArea(const PString& command, bool up) {
  auto edge = [](uint8_t v, int limit) { return std::clamp<int>(v, 1, limit); };
  const LocalConsole::Area area{edge(At(command, 4), 80), edge(At(command, 3), LastRow()),
                                edge(At(command, 6), 80), edge(At(command, 5), LastRow())};
  if (area.top > area.bottom || area.left > area.right) return;
  console_.ScrollArea(area, At(command, 2), up);
}

void AvatarFilter::FillArea(uint8_t attr, uint8_t ch, int height, int width) {
  console_.currentAttr = sentAttr_ = attr;
  const int x = console_.WhereX(), y = console_.WhereY();
  width = std::min(width, 81 - x);
  height = std::min(height, LastRow() + 1 - y);
  if (width <= 0 || height <= 0) return;
  console_.FillArea({x, y, x + width - 1, y + height - 1}, ch, attr);
}

// The caller gets the pattern itself, as many times as asked, and each copy
// runs through the filter again, as text: a code in it is not read, or a
// few bytes would repeat a wait or a code a thousandfold.
void AvatarFilter::RepeatPattern(const PString& command) {
  const std::size_t length = At(command, 2);
  const PString pattern = command.substr(3, length);
  const int count = At(command, 3 + length);
  expanding_ = true;
  struct Done {
    bool& expanding;
    ~Done() { expanding = false; }
  } done{expanding_};
  for (int i = 0; i < count; ++i) write_(pattern);
}

}  // namespace moki
