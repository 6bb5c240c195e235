// Bytes from a telnet peer through the decoder and option negotiation: the
// replies are well-formed commands, a data byte 255 comes only from IAC IAC,
// and whatever came before, plain text after a completed command arrives as
// it was sent.
#include <cstdlib>
#include <string>

#include "platform/serial/telnet_codec.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Every reply is IAC, a verb of negotiation, an option.
void CheckReplies(const std::string& replies) {
  Check(replies.size() % 3 == 0);
  for (size_t i = 0; i < replies.size(); i += 3) {
    Check(static_cast<uint8_t>(replies[i]) == moki::telnet::kIac);
    const auto verb = static_cast<uint8_t>(replies[i + 1]);
    Check(verb >= moki::telnet::kWill && verb <= moki::telnet::kDont);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki::telnet;
  moki::TelnetDecoder decoder;
  std::string replies = decoder.options().OpeningRequests();
  for (size_t i = 0; i < size; ++i) {
    uint8_t byte = 0;
    if (decoder.Feed(data[i], byte, replies)) Check(byte != kIac || data[i] == kIac);
  }
  CheckReplies(replies);
  // Close whatever is open: a subnegotiation with IAC SE, a command with a
  // NOP, a CR with a NUL. Text after that must come through untouched.
  std::string tail = {char(kIac), char(kSe), char(kIac), char(241), '\r', '\0'};
  uint8_t byte = 0;
  for (char c : tail) decoder.Feed(static_cast<uint8_t>(c), byte, replies);
  std::string seen;
  for (char c : std::string("OK")) {
    if (decoder.Feed(static_cast<uint8_t>(c), byte, replies)) seen.push_back(char(byte));
  }
  Check(seen == "OK");
  return 0;
}
