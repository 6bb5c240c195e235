// A clock a test moves, for a whole door process under the test kit
// (`MOKI_TEST_CLOCK`, like the fader's DRAVIK_TEST_DIE, is for tests only).
// Its time stands still until the kit, on a descriptor the door inherited,
// lets it run on by some milliseconds. A wait whose end falls inside what
// has been granted ends at once, its time counted; a wait that would go
// past it first tells the kit the door has come to rest, then blocks on
// its own descriptors and the kit's, so a key and an advance both wake it.
//
// The kit's descriptor is a SOCK_SEQPACKET socket: the kit sends
// {uint32 number, uint32 milliseconds} (kRunFree: no more holding back),
// the door answers the number of the
// last advance it has taken once nothing is due before the time granted.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/wait_readiness.h"

namespace moki {

// An advance of this many milliseconds lets the time run on from then on
// as the door needs it (the kit waits for the door's end).
inline constexpr uint32_t kRunFree = 0xFFFFFFFF;

struct TestClockAdvance {
  uint32_t number = 0;
  uint32_t milliseconds = 0;
};

class TestClock final : public Clock, public WaitReadiness {
 public:
  // The clock starts at `startMs` (milliseconds since the epoch, read in
  // the local time zone).
  TestClock(int kitHandle, int64_t startMs);
  ~TestClock() override;
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;

  // The clock MOKI_TEST_CLOCK (a descriptor number) names, starting at
  // MOKI_TEST_CLOCK_START (seconds since the epoch) or now; none when it is
  // unset or names no open descriptor.
  static std::unique_ptr<TestClock> FromEnvironment(const Environment& env);

  LocalTime Now() override;
  uint32_t BiosTicks() override;
  int MillisecondsToNextTick() override;
  void Sleep(uint32_t milliseconds) override;
  void WaitForInput(std::span<const int> handles, int timeoutMs) override;
  void WaitForInputOrRoom(std::span<const int> handles, int roomHandle, int timeoutMs) override;
  // Every wait is worth a look: the waits here are not where time goes.
  bool ReadySince(int, uint64_t&) const override { return true; }

 private:
  // Takes every advance the kit has sent, without waiting.
  void TakeAdvances();
  // Tells the kit, once an advance, that the door waits beyond it.
  void TellAtRest();
  int64_t MillisecondsSinceMidnight() const;
  int kit_;
  int64_t nowMs_;
  int64_t grantedMs_;
  uint32_t lastAdvance_ = 0;
  uint32_t toldAtRest_ = 0;
};

}  // namespace moki
