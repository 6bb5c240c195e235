// Option negotiation answers; see telnet_options.h.
#include "platform/serial/telnet_options.h"

namespace moki {
namespace {

using namespace telnet;

// Echo belongs to this side alone: a peer's DO for it is accepted here, while its WILL for it
// fails RemoteSupported and is answered DONT.
bool LocalSupported(uint8_t option) {
  return option == kOptionBinary || option == kOptionEcho || option == kOptionSuppressGoAhead;
}

// The peer echoing too would double every key, so only these two.
bool RemoteSupported(uint8_t option) {
  return option == kOptionBinary || option == kOptionSuppressGoAhead;
}

void AppendCommand(std::string& out, uint8_t verb, uint8_t option) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

}  // namespace

std::string TelnetOptions::OpeningRequests() {
  std::string out;
  auto askLocal = [&](uint8_t option) {
    // Negotiate reads this mark to know the peer's DO is an answer; without it, that DO would draw
    // a second WILL.
    local_[option].asked = true;
    AppendCommand(out, kWill, option);
  };
  auto askRemote = [&](uint8_t option) {
    remote_[option].asked = true;
    AppendCommand(out, kDo, option);
  };
  askLocal(kOptionEcho);
  askLocal(kOptionSuppressGoAhead);
  askRemote(kOptionSuppressGoAhead);
  askLocal(kOptionBinary);
  askRemote(kOptionBinary);
  return out;
}

void TelnetOptions::Receive(uint8_t verb, uint8_t option, std::string& replies) {
  switch (verb) {
    case kDo:
    case kDont:
      Negotiate(local_[option], LocalSupported(option), verb == kDo, kWill, kWont, option, replies);
      break;
    case kWill:
    case kWont:
      Negotiate(remote_[option], RemoteSupported(option), verb == kWill, kDo, kDont, option,
                replies);
      break;
    default:
      break;
  }
}

void TelnetOptions::Negotiate(Side& side, bool supported, bool enable, uint8_t yes, uint8_t no,
                              uint8_t option, std::string& replies) {
  // The first verb to arrive uses up the mark, whether it agrees or refuses. After
  // OpeningRequests, DO for option 1 enables echo silently; a repeated DO finds it enabled and is
  // silent too; a later DONT is a new request and gets WONT.
  const bool wasAsked = side.asked;
  side.asked = false;
  if (enable) {
    if (!supported) {
      // No state is kept for an unsupported option, so each repeated request is refused again.
      AppendCommand(replies, no, option);
      return;
    }
    if (!side.enabled && !wasAsked) AppendCommand(replies, yes, option);
    side.enabled = true;
    return;
  }
  // A refusal of our own request, or of something never enabled, needs no answer.
  if (side.enabled && !wasAsked) AppendCommand(replies, no, option);
  side.enabled = false;
}

}  // namespace moki
