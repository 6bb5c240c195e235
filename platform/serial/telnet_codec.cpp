// The receiving half of the telnet framing; see telnet_codec.h.
#include "platform/serial/telnet_codec.h"

namespace moki {

using namespace telnet;

bool TelnetDecoder::Feed(uint8_t byte, uint8_t& data, std::string& replies) {
  switch (state_) {
    case State::kData:
    case State::kAfterCr:
      return FeedData(byte, data);
    case State::kCommand:
      return FeedCommand(byte, data);
    case State::kOption:
      options_.Receive(verb_, byte, replies);
      state_ = State::kData;
      return false;
    case State::kSub:
      if (byte == kIac) state_ = State::kSubCommand;
      return false;
    case State::kSubCommand:
      if (byte == kSe || byte == kIac) {
        // IAC SE ends it; IAC IAC is a 255 inside it, also dropped.
        state_ = byte == kSe ? State::kData : State::kSub;
        return false;
      }
      // A command in the middle of a subnegotiation: the peer lost its way,
      // so give up on the subnegotiation and take the command as it comes.
      state_ = State::kCommand;
      return FeedCommand(byte, data);
  }
  return false;
}

bool TelnetDecoder::FeedData(uint8_t byte, uint8_t& data) {
  const bool afterCr = state_ == State::kAfterCr;
  state_ = State::kData;
  if (afterCr && (byte == '\n' || byte == '\0')) return false;  // CR LF, CR NUL: the CR stands
  if (byte == kIac) {
    state_ = State::kCommand;
    return false;
  }
  if (byte == '\r') state_ = State::kAfterCr;
  data = byte;
  return true;
}

bool TelnetDecoder::FeedCommand(uint8_t byte, uint8_t& data) {
  state_ = State::kData;
  switch (byte) {
    case kIac:
      data = kIac;
      return true;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      state_ = State::kOption;
      return false;
    case kSb:
      state_ = State::kSub;
      return false;
    default:
      return false;  // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, SE: nothing for the door
  }
}

}  // namespace moki
