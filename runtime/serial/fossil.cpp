// The serial driver's calls with the runtime's rules around them: port 255
// is no port, a muted caller hears nothing, characters go out only while
// carrier holds and the session is not local.
#include "runtime/serial/fossil.h"

namespace moki {

bool FossilPort::InitDriver() {
  if (comPort_ == kNoPort) return true;
  return driver_.Init(comPort_) == fossil::kInitAnswer;
}

void FossilPort::FossilDeinit() {
  if (comPort_ != kNoPort) driver_.Deinit();
}

uint16_t FossilPort::FossilStatus() {
  return comPort_ == kNoPort ? 0 : driver_.Status();
}

void FossilPort::SendChar(char ch) {
  if (remoteMuted) return;
  if (hooks_.charSentHook) hooks_.charSentHook(ch);
  if (!(FossilStatus() & fossil::kCarrier)) return;
  if (flags_.localMode) return;
  if (comPort_ != kNoPort) driver_.Transmit(static_cast<uint8_t>(ch));
}

void FossilPort::SendString(std::string_view text) {
  for (char ch : text) SendChar(ch);
}

char FossilPort::ReceiveChar() {
  return comPort_ == kNoPort ? '\0' : static_cast<char>(driver_.Receive());
}

bool FossilPort::CharWaiting() {
  if (comPort_ == kNoPort || remoteMuted) return false;
  return FossilStatus() & fossil::kDataReady;
}

bool FossilPort::CarrierPresent() {
  return FossilStatus() & fossil::kCarrier;
}

void FossilPort::WaitOutputDrained() {
  if (comPort_ == kNoPort) return;
  constexpr uint16_t kMask = fossil::kOutputEmpty | fossil::kCarrier;
  while ((FossilStatus() & kMask) == fossil::kCarrier) driver_.Flush();
}

void FossilPort::PurgeOutput() {
  if (comPort_ == kNoPort) return;
  driver_.PurgeOutput();
  if (!sendBreak) return;
  driver_.Break(true);
  clock_.Sleep(250);
  driver_.Break(false);
  clock_.Sleep(250);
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
