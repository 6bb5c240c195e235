// The caller's port through the serial driver's calls; see fossil.h.
#include "runtime/serial/fossil.h"

#include <algorithm>

#include <cstring>
#include <span>

namespace moki {
namespace {

// Carries the session's bytes and line commands to the serial driver, gathering short strings on
// the way. SendString copies what fits into pending_, and PushPending hands it over as one run.
// Sending, reading and status calls push first, so bytes leave in the order they were written and
// a status takes them into account; PurgeOutput drops them instead. With kNoPort, queries give
// neutral answers such as 0, false or -1.
constexpr uint16_t kCarrierAndEmpty = fossil::kCarrier | fossil::kOutputEmpty;
constexpr uint32_t kBreakMs = 250;

// The wait for output to drain pushes what the driver still holds and looks
// again after 1 ms, then at most every 10 ms, and gives up after its limit
// (see fossil.h).
constexpr uint32_t kDrainFirstLookMs = 1;
constexpr uint32_t kDrainLookMs = 10;

}  // namespace

bool FossilPort::InitDriver() {
  if (comPort_ == kNoPort) return true;
  return driver_.Init(comPort_) == fossil::kInitAnswer;
}

void FossilPort::PushPending() {
  if (pendingSize_ == 0) return;
  const std::size_t size = pendingSize_;
  // Cleared before the driver is called, so a push made during TransmitRun would find nothing to
  // send twice.
  pendingSize_ = 0;
  driver_.TransmitRun({reinterpret_cast<const uint8_t*>(pending_.data()), size});
}

void FossilPort::FossilDeinit() {
  PushPending();
  if (comPort_ != kNoPort) driver_.Deinit();
}

uint16_t FossilPort::FossilStatus() {
  if (comPort_ == kNoPort) return 0;
  PushPending();
  return driver_.Status();
}

void FossilPort::SendChar(char ch) {
  PushPending();
  if (remoteMuted) return;
  // The hook sees the character before the carrier and local mode are tested, so it also runs for
  // characters that never reach the driver; a muted remote skips it.
  if (hooks_.charSentHook) hooks_.charSentHook(ch);
  if ((FossilStatus() & fossil::kCarrier) == 0) return;
  if (flags_.localMode) return;
  if (comPort_ != kNoPort) driver_.Transmit(static_cast<uint8_t>(ch));
}

// Without a hook nothing can change between two characters, so the driver
// may take the text as one run, with the same carrier test per character.
void FossilPort::SendString(std::string_view text) {
  // Text that exactly fills the limit is still gathered. One byte more sends the whole text
  // through SendNow, never split between the two.
  if (pendingSize_ + text.size() <= gatherLimit_) {
    std::memcpy(pending_.data() + pendingSize_, text.data(), text.size());
    pendingSize_ += text.size();
  } else {
    SendNow(text);
  }
}

void FossilPort::SendNow(std::string_view text) {
  // One character at a time, so the hook runs and the carrier is tested before each.
  if (!Gathering()) {
    for (char ch : text) SendChar(ch);
    return;
  }
  // The gathered bytes are older than this text and must go first.
  PushPending();
  driver_.TransmitRun({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

char FossilPort::ReceiveChar() {
  if (comPort_ == kNoPort) return 0;
  PushPending();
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
  WaitOutputDrainedFor(kDrainLimitMs);
}

// Pushed first, so output the kernel takes at once costs no sleep.
void FossilPort::WaitOutputDrainedFor(uint32_t limitMs) {
  if (comPort_ == kNoPort) return;
  uint32_t look = kDrainFirstLookMs;
  // Worked out anew on each pass, so an end or hangup signal that comes in mid-wait shortens it.
  const auto limit = [&] {
    const bool ending = signals_.EndRequested() || signals_.HangupReceived();
    return ending ? std::min(limitMs, kEndSignalDrainMs) : limitMs;
  };
  // Counts the sleeps asked for, not clock time. With a limit of 25 the looks fall at 0, 1, 11 and
  // 21 ms.
  for (uint32_t waited = 0; waited < limit(); waited += look) {
    PushPending();
    driver_.Flush();
    // Equal only while the carrier is up and output remains; a lost carrier ends the wait just as
    // an empty buffer does.
    if ((FossilStatus() & kCarrierAndEmpty) != fossil::kCarrier) return;
    if (waited > 0) look = kDrainLookMs;
    clock_.Sleep(look);
  }
}

void FossilPort::PurgeOutput() {
  if (comPort_ == kNoPort) return;
  // Dropped rather than pushed, or the gathered text would go out after the purge.
  pendingSize_ = 0;
  driver_.PurgeOutput();
  if (!sendBreak) return;
  driver_.Break(true);
  clock_.Sleep(kBreakMs);
  driver_.Break(false);
  clock_.Sleep(kBreakMs);
}

void FossilPort::SetDtr(bool raise) {
  PushPending();
  if (comPort_ != kNoPort) driver_.SetDtr(raise);
}

void FossilPort::Flush() {
  PushPending();
  // Noted on every flush, so a direct one also puts off the next that FlushWhenDue makes to a
  // later tick.
  lastFlushTick_ = clock_.BiosTicks();
  if (comPort_ != kNoPort) driver_.Flush();
}

void FossilPort::FlushWhenDue() {
  if (clock_.BiosTicks() != lastFlushTick_) {
    Flush();
  } else {
    // Within the same tick the gathered bytes still reach the driver; only the driver's own flush
    // waits.
    PushPending();
  }
}

LineHandOver FossilPort::HandOver(bool keptOpen) {
  if (comPort_ == kNoPort || flags_.localMode) return {};
  return driver_.HandOver(keptOpen);
}

void FossilPort::TakeBack() {
  if (comPort_ != kNoPort) driver_.TakeBack();
}

void FossilPort::SetCharset(LineCharset charset) {
  // Text gathered so far was written under the old character set and must reach the driver before
  // the change.
  PushPending();
  if (comPort_ != kNoPort) driver_.SetCharset(charset);
}

void FossilPort::WatchCursorReport(uint32_t milliseconds) {
  if (comPort_ != kNoPort) driver_.WatchCursorReport(milliseconds);
}

std::optional<CursorPosition> FossilPort::CursorReport() {
  if (comPort_ == kNoPort) return std::nullopt;
  return driver_.CursorReport();
}

int FossilPort::WaitHandle() const {
  return comPort_ == kNoPort ? -1 : driver_.WaitHandle();
}

bool FossilPort::SocketOrTelnetLine() const {
  return comPort_ != kNoPort && driver_.SocketOrTelnetLine();
}

int FossilPort::RoomHandle() const {
  return comPort_ == kNoPort || flags_.localMode ? -1 : driver_.RoomHandle();
}

bool FossilPort::Backlogged() {
  if (flags_.localMode) return false;
  const uint16_t carrierAndRoom = fossil::kCarrier | fossil::kOutputRoom;
  // True only with the carrier up and no room; a lost carrier is not a backlog, so nobody waits
  // for room on a dead line.
  return (FossilStatus() & carrierAndRoom) == fossil::kCarrier;
}

int64_t FossilPort::HeldInputDueInMs() const {
  return comPort_ == kNoPort ? -1 : driver_.HeldInputDueInMs();
}

}  // namespace moki
