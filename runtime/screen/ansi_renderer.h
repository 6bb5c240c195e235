// The local screen's ANSI interpreter: the last step of every output byte.
// Plain bytes are drawn by the console; ESC starts a sequence whose
// parameters are gathered and whose final character acts on the local
// screen: cursor moves (CUU, CUD, CUF, CUB, CUP/HVP), erase in display (2
// only) and in line, insert and delete line, SGR colours, save and restore
// cursor. A final character it does not know is swallowed. ESC restarts the
// sequence at any point; parameters are cleared only by "[".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/screen/local_console.h"

namespace moki {

class AnsiRenderer {
 public:
  // SentAttr follows every colour sequence; InsertMode is the AVATAR
  // filter's.
  AnsiRenderer(LocalConsole& console, uint8_t& sentAttr, const bool& insertMode)
      : console_(console), sentAttr_(sentAttr), insertMode_(insertMode) {}

  void RenderLocal(uint8_t ch) {
    if (!escapePending_ && ch != kEscape && !insertMode_) {
      console_.WriteChar(ch);
      return;
    }
    Step(ch);
  }
  // RenderLocal for each byte of Run, with plain stretches drawn whole.
  void RenderRun(std::string_view run);
  bool EscapePending() const { return escapePending_; }

  static constexpr uint8_t kEscape = 27;
  static constexpr int kMaxParams = 100;

 private:
  void Step(uint8_t ch);
  const uint8_t* Sequence(const uint8_t* p, const uint8_t* last);
  void DrawInserting(uint8_t ch);
  void Final(uint8_t ch);
  void SelectGraphicRendition();
  // Parameter I of the sequence (from 1); 0 past the last one given.
  int Param(int i) const { return i <= paramIndex_ ? params_[i] : 0; }
  int Count() const { return paramIndex_ == 0 ? 1 : params_[1]; }

  LocalConsole& console_;
  uint8_t& sentAttr_;
  const bool& insertMode_;
  bool escapePending_ = false;
  std::array<uint8_t, kMaxParams + 1> params_{};  // 1-based
  int paramIndex_ = 0;
  int savedColumn_ = 0, savedRow_ = 0;
};

}  // namespace moki
