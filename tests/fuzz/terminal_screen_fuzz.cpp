// Any bytes into the test kit's terminal, as a caller's (telnet and CP437,
// ANSI or AVATAR) or a sysop's (UTF-8), in pieces of any length: every row and some cells
// read back, and a search of what came in.
#include <fuzzer/FuzzedDataProvider.h>

#include "testkit/terminal_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using moki::testing::TerminalScreen;
  FuzzedDataProvider input(data, size);
  const bool caller = input.ConsumeBool();
  TerminalScreen screen(caller ? TerminalScreen::Feed::kTelnetCp437 : TerminalScreen::Feed::kUtf8,
                        caller && input.ConsumeBool());
  while (input.remaining_bytes() > 0) screen.Take(input.ConsumeRandomLengthString(512));
  for (int row = 0; row <= 26; ++row) screen.Row(row);
  for (int row = 1; row <= 25; row += 6)
    for (int column = 1; column <= 80; column += 13) screen.CellAt(row, column);
  screen.Shows("OK");
  return 0;
}
