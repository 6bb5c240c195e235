// A drop file as a BBS writes it, shared by the readers' tables and the
// end-to-end runs: DOOR.SYS in its full 52-line form for a caller on COM1
// with ANSI graphics.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace moki::testing {

// The lines, with those a case names replaced, cut to `count`.
inline std::vector<std::string> DoorSysLines(const std::map<int, std::string>& change = {},
                                             std::size_t count = 52) {
  // clang-format off
  std::vector<std::string> lines = {
      "COM1:", "38400", "8", "3", "38400", "Y", "Y", "Y", "Y", "Bob Caller", "Springfield, IL",
      "555 0100", "555 0101", "", "50", "12", "01/02/26", "3600", "60", "GR", "25", "N",
      "1,2", "1", "12/31/99", "5", "Z", "0", "0", "0", "9999", "01/01/80", "C:\\BBS\\",
      "C:\\BBS\\GEN\\", "Sysop", "Bobby", "00:00", "Y", "N", "Y", "7", "0", "01/01/26",
      "12:00", "11:00", "99", "0", "0", "0", "", "0", "0"};
  // clang-format on
  for (const auto& [n, text] : change) lines[n - 1] = text;
  lines.resize(count);
  return lines;
}

// The same as a file: CR LF after every line.
inline std::string DoorSysText(const std::map<int, std::string>& change = {}) {
  std::string text;
  for (const std::string& line : DoorSysLines(change)) text += line + "\r\n";
  return text;
}

}  // namespace moki::testing
