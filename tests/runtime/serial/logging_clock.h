// A clock for the port's tests whose sleeps go into the driver's log, so the
// order of break calls and delays can be checked without really waiting.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"

namespace moki::testing {

class LoggingClock final : public Clock {
 public:
  explicit LoggingClock(std::vector<std::string>& log) : log_(log) {}
  uint64_t sleptMs = 0;
  int sleeps = 0;

  LocalTime Now() override { return {}; }
  uint32_t BiosTicks() override { return static_cast<uint32_t>(sleptMs / 55); }
  int MillisecondsToNextTick() override { return 55; }
  void Sleep(uint32_t ms) override {
    sleptMs += ms;
    ++sleeps;
    log_.push_back("Sleep " + std::to_string(ms));
  }
  void WaitForInput(std::span<const int>, int) override {}
  void WaitForInputOrRoom(std::span<const int>, int, int) override {}

 private:
  std::vector<std::string>& log_;
};

}  // namespace moki::testing
