// Telnet framing (RFC 854) for the caller's line, one byte at a time so a
// sequence split across two reads still decodes.
//
// Received: IAC IAC is the data byte 255; option negotiation goes to
// TelnetOptions, which may answer; subnegotiation (SB .. IAC SE), however
// long, and every other command are dropped; CR LF and CR NUL arrive as a
// lone CR. Nothing of a subnegotiation ever reaches the door as a key: it
// ends only at IAC SE, or at another command after IAC (a peer that lost its
// way), which is then taken as it comes.
//
// Sent: the data byte 255 goes out doubled; a break is IAC BRK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial/telnet_options.h"

namespace moki {

class TelnetDecoder {
 public:
  // Takes one received byte. True when it yields a data byte in `data`.
  // Answers to the peer's requests are appended to `replies`.
  bool Feed(uint8_t byte, uint8_t& data, std::string& replies);

  TelnetOptions& options() { return options_; }

 private:
  enum class State { kData, kAfterCr, kCommand, kOption, kSub, kSubCommand };
  bool FeedData(uint8_t byte, uint8_t& data);
  bool FeedCommand(uint8_t byte, uint8_t& data);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  TelnetOptions options_;
};

// Writes the telnet form of one data byte into out; returns its length (1 or 2).
inline size_t EncodeTelnet(uint8_t byte, uint8_t out[2]) {
  out[0] = byte;
  if (byte != telnet::kIac) return 1;
  out[1] = byte;
  return 2;
}

inline constexpr uint8_t kTelnetBreak[2] = {telnet::kIac, telnet::kBreak};

}  // namespace moki
