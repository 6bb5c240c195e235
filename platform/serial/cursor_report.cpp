// The watch for a cursor-position report; see cursor_report.h.
#include "platform/serial/cursor_report.h"

#include <algorithm>

namespace moki {
namespace {

constexpr uint8_t kEsc = 0x1B;

bool IsDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

}  // namespace

void CursorReportWatch::Start() {
  watching_ = true;
  heldSize_ = 0;
  // An earlier report must not pass for the answer to this watch.
  report_.reset();
}

std::span<const uint8_t> CursorReportWatch::Stop() {
  watching_ = false;
  return LetGo();
}

// The span points into out_, which the next Feed, LetGo or Stop may overwrite, so the caller must
// use it up first.
std::span<const uint8_t> CursorReportWatch::LetGo() {
  std::copy_n(held_.begin(), heldSize_, out_.begin());
  const size_t count = heldSize_;
  heldSize_ = 0;
  return {out_.data(), count};
}

std::span<const uint8_t> CursorReportWatch::Feed(uint8_t byte) {
  if (!watching_) {
    out_[0] = byte;
    return {out_.data(), 1};
  }
  if (Continues(byte)) {
    held_[heldSize_++] = byte;
    if (byte == 'R') Finish();
    return {};
  }
  // Not a report after all: what was held goes on, and the byte with it,
  // unless it may begin one itself.
  size_t count = heldSize_;
  // Copied out before held_ is reused, as an Esc below starts the next candidate there.
  std::copy_n(held_.begin(), heldSize_, out_.begin());
  heldSize_ = 0;
  if (byte == kEsc) {
    held_[heldSize_++] = byte;
  } else {
    out_[count++] = byte;
  }
  return {out_.data(), count};
}

// Asked before the byte is stored; its limits keep held_ within kLongest: two opening bytes, four
// digits, ';', four digits and 'R' make 12 at most.
bool CursorReportWatch::Continues(uint8_t byte) const {
  if (heldSize_ == 0) return byte == kEsc;
  if (heldSize_ == 1) return byte == '[';
  const auto params = std::span(held_).subspan(2, heldSize_ - 2);
  const auto separator = std::find(params.begin(), params.end(), ';');
  const bool afterSeparator = separator != params.end();
  // Digits of the number now being read: with ESC [ 12;5 held, params is "12;5" and this is 1.
  const size_t digits =
      afterSeparator ? static_cast<size_t>(params.end() - separator - 1) : params.size();
  if (IsDigit(byte)) return digits < kMostDigits;
  if (digits == 0) return false;
  if (byte == ';') return !afterSeparator;
  return byte == 'R' && afterSeparator;
}

void CursorReportWatch::Finish() {
  CursorPosition at;
  int* number = &at.row;
  // The bound leaves out the closing 'R', which Feed has already stored.
  for (size_t i = 2; i + 1 < heldSize_; ++i) {
    if (held_[i] == ';') {
      number = &at.column;
    } else {
      *number = *number * 10 + (held_[i] - '0');
    }
  }
  report_ = at;
  watching_ = false;
  heldSize_ = 0;
}

}  // namespace moki
