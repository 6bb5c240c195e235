// Telnet option negotiation from the door's side of the connection (RFC 854,
// with the loop rules of RFC 1143 in a simple form): the door offers to echo
// and to suppress go-ahead, and asks for binary both ways. Every other option
// is refused. A request for a state already in force, or the answer to one
// of our own requests, gets no reply, so two peers never loop.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace moki {

namespace telnet {
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kBreak = 243;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kIac = 255;

inline constexpr uint8_t kOptionBinary = 0;
inline constexpr uint8_t kOptionEcho = 1;
inline constexpr uint8_t kOptionSuppressGoAhead = 3;
}  // namespace telnet

class TelnetOptions {
 public:
  // The requests a server opens with; marks them as asked.
  std::string OpeningRequests();
  // Handles WILL, WONT, DO or DONT for an option; appends any reply.
  void Receive(uint8_t verb, uint8_t option, std::string& replies);

  bool LocalEnabled(uint8_t option) const { return local_[option].enabled; }
  bool RemoteEnabled(uint8_t option) const { return remote_[option].enabled; }

 private:
  struct Side {
    bool enabled = false;
    bool asked = false;  // we sent a request and wait for the answer
  };
  // One side of an option: `enable` is the peer's WILL/DO, otherwise WONT/DONT.
  // `yes`/`no` are the verbs this side answers with.
  static void Negotiate(Side& side, bool supported, bool enable, uint8_t yes, uint8_t no,
                        uint8_t option, std::string& replies);

  std::array<Side, 256> local_{};   // options the door performs (DO/DONT from the peer)
  std::array<Side, 256> remote_{};  // options the peer performs (WILL/WONT from the peer)
};

}  // namespace moki
