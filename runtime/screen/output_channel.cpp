// The write path: chunking, stop keys, and each byte to both screens.
#include "runtime/screen/output_channel.h"

#include "runtime/runtime.h"

namespace moki {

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

// Each chunk is a fresh copy, so text written while it is processed (hot
// keys, prompts) runs through a nested call before this one goes on.
void OutputChannel::WriteChunk(std::string_view chunk) {
  PString bytes(chunk);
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
    rt_.port.SendChar(b);
    rt_.console.WriteChar(static_cast<uint8_t>(b));
  }
}

}  // namespace moki
