// A command line as a macro or a display file's ^X code may hold it, with
// fuzzed session facts: the star codes never grow it past 255 characters,
// and splitting never invents bytes (every argument byte is one of the
// parameter text's, quotes taken away).
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/shell/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  moki::StarCodeFacts facts;
  if (size >= 8) {
    facts.baudRate = static_cast<uint16_t>(data[0] | data[1] << 8);
    facts.ansiCaller = data[2] & 1;
    facts.nodeNumber = data[3];
    facts.comPort = data[4];
    facts.rCodeNumber = static_cast<int16_t>(data[5] | data[6] << 8);
    facts.timeLeft = data[7];
    data += 8;
    size -= 8;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t split = text.find('\n');
  const std::string line = text.substr(0, split);
  if (split != std::string::npos) {
    facts.userName = text.substr(split + 1, 35);
    facts.commandInterpreter = text.substr(split + 1);
  }
  const moki::ExpandedCommand command = moki::ExpandStarCodes(line, facts);
  if (command.line.size() > moki::kPStringMax) std::abort();
  const moki::SplitCommand parts = moki::SplitCommandLine(command.line);
  if (parts.program.size() + parts.parameters.size() > command.line.size()) std::abort();
  std::size_t argumentBytes = 0;
  for (const std::string& argument : moki::SplitArguments(parts.parameters)) {
    for (char ch : argument)
      if (ch != '"' && std::memchr(parts.parameters.data(), ch, parts.parameters.size()) == nullptr)
        std::abort();
    argumentBytes += argument.size();
  }
  if (argumentBytes > parts.parameters.size()) std::abort();
  return 0;
}
