// The caller's port through the serial driver's calls; see fossil.h.
#include "runtime/serial/fossil.h"

namespace moki {
namespace {

constexpr uint16_t kCarrierAndEmpty = fossil::kCarrier | fossil::kOutputEmpty;
constexpr uint32_t kBreakMs = 250;

// The wait for output to drain looks at the driver this often, pushing what
// it still holds each time, and gives up after 30 seconds: a line held by
// flow control would otherwise keep the door from ever ending.
constexpr uint32_t kDrainLookMs = 10;
constexpr uint32_t kDrainLimitMs = 30'000;

}  // namespace

bool FossilPort::InitDriver() {
  if (comPort_ == kNoPort) return true;
  return driver_.Init(comPort_) == fossil::kInitAnswer;
}

void FossilPort::FossilDeinit() {
  if (comPort_ != kNoPort) driver_.Deinit();
}

uint16_t FossilPort::FossilStatus() {
  if (comPort_ == kNoPort) return 0;
  return driver_.Status();
}

void FossilPort::SendChar(char ch) {
  if (remoteMuted) return;
  if (hooks_.charSentHook) hooks_.charSentHook(ch);
  if ((FossilStatus() & fossil::kCarrier) == 0) return;
  if (flags_.localMode) return;
  if (comPort_ != kNoPort) driver_.Transmit(static_cast<uint8_t>(ch));
}

// Without a hook nothing can change between two characters, so the driver
// may take the text as one run, with the same carrier test per character.
void FossilPort::SendString(std::string_view text) {
  if (remoteMuted || hooks_.charSentHook || flags_.localMode || comPort_ == kNoPort) {
    for (char ch : text) SendChar(ch);
    return;
  }
  driver_.TransmitRun({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

char FossilPort::ReceiveChar() {
  if (comPort_ == kNoPort) return 0;
  return static_cast<char>(driver_.Receive());
}

bool FossilPort::CharWaiting() {
  if (comPort_ == kNoPort || remoteMuted) return false;
  return (FossilStatus() & fossil::kDataReady) != 0;
}

bool FossilPort::CarrierPresent() {
  return (FossilStatus() & fossil::kCarrier) != 0;
}

void FossilPort::WaitOutputDrained() {
  if (comPort_ == kNoPort) return;
  for (uint32_t waited = 0; waited < kDrainLimitMs; waited += kDrainLookMs) {
    if ((FossilStatus() & kCarrierAndEmpty) != fossil::kCarrier) return;
    driver_.Flush();
    clock_.Sleep(kDrainLookMs);
  }
}

void FossilPort::PurgeOutput() {
  if (comPort_ == kNoPort) return;
  driver_.PurgeOutput();
  if (!sendBreak) return;
  driver_.Break(true);
  clock_.Sleep(kBreakMs);
  driver_.Break(false);
  clock_.Sleep(kBreakMs);
}

void FossilPort::SetDtr(bool raise) {
  if (comPort_ != kNoPort) driver_.SetDtr(raise);
}

void FossilPort::Flush() {
  if (comPort_ != kNoPort) driver_.Flush();
}

int FossilPort::WaitHandle() const {
  return comPort_ == kNoPort ? -1 : driver_.WaitHandle();
}

}  // namespace moki
