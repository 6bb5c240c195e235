// Fuzz target: any keys into the message editor with any line limit and
// margin. Whatever comes, no line is longer than the margin, there are no
// more lines than allowed, and nothing is written past the margin.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/input/edit_keys.h"
#include "runtime/input/message_editor.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  if (size < 3) return 0;
  EditorOptions options;
  options.maxLines = 1 + data[0] % 8;
  options.width = 10 + data[1] % 70;
  const bool cursorMoves = (data[2] & 1) != 0;
  std::string_view keys(reinterpret_cast<const char*>(data) + 3, size - 3);
  int column = 0;
  MessageEditor editor(
      options,
      [&](std::string_view bytes) {
        for (char c : bytes) {
          if (c == '\b') {
            if (column > 0) --column;
          } else if (c == '\r') {
            column = 0;
          } else if (c != '\n') {
            Check(column < options.width);
            ++column;
          }
        }
      },
      [&](int to) {
        if (!cursorMoves) return false;
        Check(to >= 1 && to <= options.width + 1);
        column = to - 1;
        return true;
      });
  EditKeyDecoder decoder;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (editor.Key(decoder.Feed(keys[i], i + 1 < keys.size())) != MessageEditor::Outcome::kEditing)
      break;
    Check(editor.LineCount() <= options.maxLines);
    Check(static_cast<int>(editor.Current().size()) <= options.width);
  }
  for (const auto& line : editor.Lines()) Check(static_cast<int>(line.size()) <= options.width);
  return 0;
}
