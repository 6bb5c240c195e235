// The runtime's replaceable procedures. A door may change any slot at any
// time after start-up; an empty slot is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "support/pstring.h"

namespace moki {

struct DoorHooks {
  static constexpr int kHotKeySlots = 151;  // scan codes 0 to 150
  std::array<std::function<void()>, kHotKeySlots> hotKeys{};
  std::function<void(uint16_t minutesLeft)> timeHook;
  std::function<bool(uint16_t idleMinutes)> inactivityHook;  // true: disconnect
  std::function<void(const PString& program, const PString& parameters)> externalRunHook;
  std::function<void(char ch)> charSentHook;
};

}  // namespace moki
