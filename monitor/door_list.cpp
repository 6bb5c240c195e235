// Asking each node socket, and laying out the answers.
#include "monitor/door_list.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/monitor/monitor_place.h"
#include "platform/monitor/watcher_link.h"

namespace moki {
namespace {

// Turns the sockets in a directory into a table: ListDoors picks node numbers out of the file
// names and asks the doors one after another, then FormatDoorList lays their records out as text.
// A door that gives no facts still yields a record, and its problem text decides which kind of row
// it gets. Since the doors are asked in turn, a silent one holds up those after it by about
// kAnswerWaitMs.
constexpr int kAnswerWaitMs = 2000;

// The node number of a name "node<N>.sock", 0 when it is none.
uint8_t NodeOfName(const std::string& name) {
  constexpr std::string_view kPrefix = "node", kSuffix = ".sock";
  // At least one character must stand between prefix and suffix, so "node.sock" is no node.
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix))
    return 0;
  unsigned value = 0;
  const char* first = name.data() + kPrefix.size();
  const char* last = name.data() + name.size() - kSuffix.size();
  const auto [end, error] = std::from_chars(first, last, value);
  // Digits must fill the whole gap: "node12x.sock" stops short of the suffix and "node300.sock" is
  // out of range, so both give 0.
  if (error != std::errc() || end != last || value < 1 || value > 255) return 0;
  return static_cast<uint8_t>(value);
}

ListedDoor AskDoor(const std::string& directory, uint8_t node) {
  ListedDoor door;
  door.node = node;
  WatcherLink link(NodeSocketPath(directory, node), monitor::Role::kList);
  if (!link.Connected()) {
    door.stale = link.Stale();
    door.problem = link.Error();
    return door;
  }
  bool answered = false;
  // One deadline for the whole answer: a door that dribbles bytes does not
  // hold the list up either.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
  // Each pass waits only for what remains of the deadline: if bytes come after 1500 ms without
  // completing the facts, the next wait is at most 500 ms.
  for (int left = kAnswerWaitMs; !answered && left > 0 && link.Wait(-1, left).door;
       left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - std::chrono::steady_clock::now())
                                   .count())) {
    const bool open = link.Receive([&](const monitor::DoorMessage& m) {
      if (m.type == monitor::MessageType::kFacts) {
        door.facts = m.facts;
        answered = true;
      }
      if (m.type == monitor::MessageType::kRefused) door.problem = "refused: " + m.reason;
    });
    if (!open) break;
  }
  // A refusal has already filled in the problem and must not be overwritten by the vaguer text.
  if (!answered && door.problem.empty()) door.problem = "no answer";
  return door;
}

// CP437 text cut or padded to Width columns, then as UTF-8 glyphs.
std::string Column(const std::string& text, std::size_t width) {
  // Cut and padded before the conversion, while one byte is still one column; a glyph may take
  // several bytes in UTF-8.
  std::string cell = text.substr(0, width);
  cell.resize(width, ' ');
  return Cp437ToUtf8(cell, true);
}

std::string Number(unsigned value, std::size_t width) {
  std::string text = std::to_string(value);
  // Right-aligned, so 7 in width 4 gets three blanks; the test keeps the unsigned subtraction from
  // wrapping when the number is wider than its column.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

}  // namespace

std::vector<ListedDoor> ListDoors(const std::string& directory, std::string& problem) {
  std::vector<uint8_t> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (const uint8_t node = NodeOfName(entry.path().filename().string())) nodes.push_back(node);
  }
  problem.clear();
  if (error && error != std::errc::no_such_file_or_directory)
    problem = "cannot read " + directory + ": " + error.message();
  // A directory is read in no particular order.
  std::sort(nodes.begin(), nodes.end());
  std::vector<ListedDoor> doors;
  for (uint8_t node : nodes) doors.push_back(AskDoor(directory, node));
  return doors;
}

std::string FormatDoorList(const std::vector<ListedDoor>& doors) {
  std::string text =
      "Node  Caller                    Program    Left  Idle  Emulation  Line    Watch\n";
  for (const ListedDoor& door : doors) {
    text += Number(door.node, 4) + "  ";
    if (!door.problem.empty()) {
      const std::string problem = (door.stale ? "stale: " : "") + door.problem;
      // The node number and two blanks take 6 columns, which leaves 74 of 80.
      text += Column(problem, problem.size() < 74 ? problem.size() : 74) + "\n";
      continue;
    }
    const monitor::NodeFacts& f = door.facts;
    // These widths add up to 79 and must stay in step with the heading above.
    text += Column(f.userName, 24) + "  " + Column(f.program, 9) + Number(f.minutesLeft, 6) +
            Number(f.idleMinutes, 6) + "  " + Column(f.emulation, 9) + "  " + Column(f.line, 6) +
            Number(f.watchers, 7) + "\n";
    // A caller calling for the sysop gets a line of its own under the node.
    if (f.sysopCall == monitor::SysopCall::kPaging) {
      // The reason gets what the lead-in leaves: 74 less 18 is 56 columns, after an indent of 6.
      const std::string page = f.pageReason.empty() ? "paging the sysop" : "paging the sysop: ";
      text += "      " + page +
              Column(f.pageReason, std::min<std::size_t>(f.pageReason.size(), 74 - page.size())) +
              "\n";
    } else if (f.sysopCall == monitor::SysopCall::kChat) {
      text += "      in a chat with the sysop\n";
    }
  }
  return text;
}

}  // namespace moki
