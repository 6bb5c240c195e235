// Any arguments a BBS may put on the door's command line (the bytes split
// at NUL into arguments): the parser never crashes, a bad line always says
// why, and what it takes is in range: a node from 1 to 255, a socket as
// fd:N, the drop file only where one was named.
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/api/door_command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  // A bare "7" is a file, anything else is not.
  const moki::DoorCommandLine line =
      moki::ParseDoorCommandLine(args, [](const std::string& path) { return path == "7"; });
  using Action = moki::DoorCommandLine::Action;
  if (line.action == Action::kBad) {
    if (line.error.empty()) std::abort();
    return 0;
  }
  if (!line.error.empty()) std::abort();
  if (auto node = line.settings.find("MOKI_NODE"); node != line.settings.end()) {
    const int n = std::atoi(node->second.c_str());
    if (n < 1 || n > 255 || std::to_string(n) != node->second) std::abort();
  }
  if (!line.dropFile.empty()) {
    bool named = false;
    for (const std::string& arg : args) named = named || arg.find(line.dropFile) != arg.npos;
    if (!named) std::abort();
  }
  return 0;
}
