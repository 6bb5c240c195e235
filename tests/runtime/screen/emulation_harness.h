// The AVATAR filter and the ANSI renderer on a local console of their own,
// wired as the output channel wires them (less the code translator): what
// the filter lets through is sent and then drawn, and a repeated pattern is
// written through the same path again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/screen/ansi_renderer.h"
#include "runtime/screen/avatar_filter.h"
#include "runtime/screen/local_console.h"

namespace moki::testing {

struct EmulationHarness {
  LocalConsole console;
  uint8_t sentAttr = 7;
  std::string sent;
  // Bounds what a pattern nested in patterns may write (for the fuzzer).
  std::size_t writeBudget = SIZE_MAX;
  AvatarFilter avatar{console, sentAttr, [this](std::string_view t) { sent += t; },
                      [this](std::string_view t) { Write(t); }};
  AnsiRenderer ansi{console, sentAttr, avatar.insertMode};

  void Write(std::string_view bytes) {
    for (char b : bytes) {
      if (writeBudget == 0) return;
      --writeBudget;
      const AvatarFilter::PassOn passed = avatar.FilterAvatar(static_cast<uint8_t>(b));
      sent += passed.View();
      for (char c : passed.View()) ansi.RenderLocal(static_cast<uint8_t>(c));
    }
  }
  std::string Row(int row) const { return console.video.RowText(row - 1); }
  const Cell& At(int column, int row) const { return console.video.At(column - 1, row - 1); }
};

}  // namespace moki::testing
