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
  // Bounds what repeated patterns may write (for the fuzzer).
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
  // The same as Write, with each run of bytes that starts no AVATAR command
  // handed on whole, as the output channel hands on its runs.
  void WriteRuns(std::string_view bytes) {
    while (!bytes.empty() && writeBudget > 0) {
      std::size_t run = 0;
      while (!avatar.Holding() && run < bytes.size() && run < writeBudget &&
             AvatarFilter::PlainByte(static_cast<uint8_t>(bytes[run])))
        ++run;
      if (run == 0) {
        Write(bytes.substr(0, 1));
        bytes.remove_prefix(1);
        continue;
      }
      writeBudget -= run;
      sent += bytes.substr(0, run);
      ansi.RenderRun(bytes.substr(0, run));
      bytes.remove_prefix(run);
    }
  }
  std::string Row(int row) const { return console.video.RowText(row - 1); }
  const Cell& At(int column, int row) const { return console.video.At(column - 1, row - 1); }
};

}  // namespace moki::testing
