// A caller's line for runtime tests: records what was transmitted, hands out
// queued received bytes, and has a carrier the test can drop.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/fossil_driver.h"

namespace moki::testing {

class RecordingLine final : public FossilDriver {
 public:
  bool answers = true;
  bool carrier = true;
  bool open = false;
  int dtrDrops = 0;
  std::string sent;
  std::deque<uint8_t> received;

  void Receive(std::string_view bytes) {
    for (char c : bytes) received.push_back(static_cast<uint8_t>(c));
  }
  uint16_t Init(uint16_t) override {
    open = answers;
    return answers ? fossil::kInitAnswer : 0;
  }
  void Deinit() override { open = false; }
  uint16_t Status() override {
    uint16_t s = fossil::kOutputEmpty;
    if (carrier) s |= fossil::kCarrier;
    if (!received.empty()) s |= fossil::kDataReady;
    return s;
  }
  void Transmit(uint8_t ch) override { sent.push_back(static_cast<char>(ch)); }
  uint8_t Receive() override {
    if (received.empty()) return 0;
    uint8_t b = received.front();
    received.pop_front();
    return b;
  }
  void SetDtr(bool raise) override {
    if (!raise) ++dtrDrops;
  }
  void PurgeOutput() override {}
  void Break(bool) override {}
};

}  // namespace moki::testing
