// The write path: chunking, centring, stop keys, and each byte through the
// code translator to both screens.
#include "runtime/screen/output_channel.h"

#include "runtime/runtime.h"

namespace moki {
namespace {

constexpr char kGrave = '\x60';

bool StartsWithCentring(std::string_view chunk) {
  return chunk.size() >= 3 && chunk[0] == kGrave && (chunk[1] == 'C' || chunk[1] == 'c') &&
         chunk[2] == ':';
}

// The characters that may follow a grave accent as part of its code.
bool GraveCodeChar(char c) {
  if (c == '+' || c == ',' || c == '-' || (c >= '0' && c <= '9')) return true;
  const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return (u >= 'A' && u <= 'H') || u == 'L' || u == 'S' || u == 'X' || u == 'Y';
}

}  // namespace

void OutputChannel::Write(std::string_view text) {
  if (!bound_) {
    rt_.console.WriteText(text);
    return;
  }
  // A write statement always reaches the driver at least once, so even an
  // empty one polls.
  do {
    std::string_view chunk = text.substr(0, kChunkSize);
    text.remove_prefix(chunk.size());
    ChannelTransfer(chunk);
  } while (!text.empty());
}

void OutputChannel::WriteLine(std::string_view text) {
  PString line(text);
  line += "\r\n";
  Write(line);
}

void OutputChannel::ChannelTransfer(std::string_view chunk) {
  WriteChunk(chunk);
  rt_.input.PollInput();
}

std::size_t OutputChannel::VisibleLength(std::string_view chunk) const {
  PString text(chunk);
  // Grave codes show nothing; a doubled accent counts as nothing either.
  for (std::size_t at; (at = text.find(kGrave)) != PString::npos;) {
    std::size_t end = at + 1;
    while (end < text.size() && GraveCodeChar(text[end])) ++end;
    if (end < text.size() && text[end] == ':') ++end;
    text.erase(at, end - at);
  }
  // ^F and ^K codes count as the text they stand for.
  PString shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\x06' || c == '\x0b') {
      if (i + 1 < text.size()) shown += rt_.codes.CodeText(c, text[i + 1]);
      ++i;
      continue;
    }
    shown.push_back(c);
  }
  std::string_view line(shown);
  line = line.substr(0, line.find('\n'));
  line = line.substr(0, line.find('\r'));
  return line.size();
}

// Each chunk is a fresh copy, so text written while it is processed (hot
// keys, prompts) runs through a nested call before this one goes on.
void OutputChannel::WriteChunk(std::string_view chunk) {
  PString bytes(chunk);
  if (StartsWithCentring(bytes)) {
    const std::size_t length = VisibleLength(bytes);
    const int column = length > 80 ? 1 : 41 - static_cast<int>(length / 2);
    rt_.term.MoveCursor(static_cast<uint8_t>(column), static_cast<uint8_t>(rt_.console.WhereY()));
  }
  InputPoll& in = rt_.input;
  for (char b : bytes) {
    if (!in.stopKeys.empty()) {
      if (in.stopKeys[0] == '\0') continue;
      if (in.PollInput()) {
        char key = in.GetKey();
        if (key == '\0') {
          in.GetKey();
        } else if (in.stopKeys.find(key) != PString::npos) {
          in.stopKeys.insert(in.stopKeys.begin(), '\0');
          PString& queue = in.lastKeyLocal ? in.localKeys : in.remoteKeys;
          queue.insert(queue.begin(), key);
        }
      }
    }
    const PString shown = rt_.codes.TranslateChar(b);
    rt_.port.SendString(shown);
    rt_.console.WriteText(shown);
  }
}

}  // namespace moki
