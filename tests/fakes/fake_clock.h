// A clock for tests: time stands still until a wait or sleep moves it on,
// so nothing in a test ever really sleeps.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/clock.h"

namespace moki::testing {

class FakeClock final : public Clock {
 public:
  // Local midnight plus ms.
  int64_t msSinceMidnight = 9 * 3600 * 1000LL;
  LocalTime date{2024, 3, 5, 2, 0, 0, 0, 0};
  int waits = 0;
  int64_t sleptMs = 0;
  std::vector<int> waitedOn;  // the handles of the last wait
  // Called at each wait, after time moved on (a test's way of typing a key
  // at a moment of its choosing).
  std::function<void()> onWait;

  void SetTime(int hour, int minute, int second, int hundredths = 0) {
    msSinceMidnight = ((hour * 60LL + minute) * 60 + second) * 1000 + hundredths * 10;
  }
  void Advance(int64_t ms) { msSinceMidnight = (msSinceMidnight + ms) % (24 * 3600 * 1000LL); }

  LocalTime Now() override {
    LocalTime t = date;
    int64_t ms = msSinceMidnight;
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.hundredths = static_cast<int>(ms / 10 % 100);
    return t;
  }
  uint32_t BiosTicks() override {
    return static_cast<uint32_t>(msSinceMidnight * 1193180 / 65536000 % kTicksPerDay);
  }
  int MillisecondsToNextTick() override {
    int64_t tick = msSinceMidnight * 1193180 / 65536000;
    int64_t next = ((tick + 1) * 65536000 + 1193179) / 1193180;
    return static_cast<int>(next - msSinceMidnight);
  }
  void Sleep(uint32_t ms) override {
    sleptMs += ms;
    Advance(ms);
  }
  void WaitForInput(std::span<const int> handles, int timeoutMs) override {
    ++waits;
    waitedOn.assign(handles.begin(), handles.end());
    Advance(timeoutMs > 0 ? timeoutMs : 1);
    if (onWait) onWait();
  }
  // What the wait for room last watched, -1 for nothing.
  int roomWatched = -1;
  void WaitForInputOrRoom(std::span<const int> handles, int roomHandle, int timeoutMs) override {
    roomWatched = roomHandle;
    WaitForInput(handles, timeoutMs);
  }
};

}  // namespace moki::testing
