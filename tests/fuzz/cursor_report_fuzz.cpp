// Any bytes from a caller while the door watches for a cursor-position
// report, with pauses that let go of what is held: what goes on is the
// input with at most one report taken out, in its order; a report's numbers
// are within four digits. The first byte says where the pauses fall (after
// every Nth byte; 0 for none); the rest is the input.
#include <cstdlib>
#include <string>

#include "platform/serial/cursor_report.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t pauseEvery = data[0];
  ++data;
  --size;
  moki::CursorReportWatch watch;
  watch.Start();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string passed;
  size_t reportEnd = 0;  // where in the input the report ended
  for (size_t i = 0; i < size; ++i) {
    const bool had = watch.Report().has_value();
    for (uint8_t b : watch.Feed(data[i])) passed.push_back(static_cast<char>(b));
    if (!had && watch.Report()) reportEnd = i + 1;
    if (pauseEvery != 0 && (i + 1) % pauseEvery == 0) {
      for (uint8_t b : watch.LetGo()) passed.push_back(static_cast<char>(b));
      Check(!watch.Holding());
    }
  }
  for (uint8_t b : watch.Stop()) passed.push_back(static_cast<char>(b));
  if (!watch.Report()) {
    Check(passed == input);
    return 0;
  }
  const moki::CursorPosition at = *watch.Report();
  Check(at.row >= 0 && at.row <= 9999 && at.column >= 0 && at.column <= 9999);
  const std::string report =
      "\x1b[" + std::to_string(at.row) + ";" + std::to_string(at.column) + "R";
  // The report's own bytes may carry leading zeros; it ended where it ended.
  const size_t removed = input.size() - passed.size();
  Check(removed >= report.size() && removed <= 2 + 4 + 1 + 4 + 1);
  const size_t start = reportEnd - removed;
  Check(passed == input.substr(0, start) + input.substr(reportEnd));
  Check(input[start] == '\x1b' && input[reportEnd - 1] == 'R');
  return 0;
}
