// The sysop's hot keys: the default procedures put into the hot-key slots at
// start-up, and the default time and inactivity hooks of a session. The
// prompting keys (security, paging) ask on the status rows and read the local
// keyboard directly, so the caller sees nothing of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace moki {

class Runtime;

namespace scan {
inline constexpr uint8_t kAltQ = 16, kAltO = 24, kAltS = 31, kAltG = 34, kAltH = 35, kAltJ = 36,
                         kAltL = 38, kAltN = 49, kUp = 72, kDown = 80;
}

class SysopHotKeys {
 public:
  explicit SysopHotKeys(Runtime& rt);

  // Empties every slot and fills the default assignments.
  void InstallDefaultHotKeys();
  // TimeHook and InactivityHook to their defaults; done at session start.
  void InstallSessionHooks();

  void QuitHotKey();
  void HangUpHotKey();
  void PagingHotKey();
  void SecurityHotKey();
  void LineNoiseHotKey();
  void LockOutHotKey();
  void SysopNextHotKey();
  void TimeUpHotKey();
  void TimeDownHotKey();
  void TimeWarning(uint16_t minutesLeft);
  bool InactivityWarning(uint16_t idleMinutes);

  // Draws a number from 0 to 254 for the line noise; a test may replace it.
  std::function<uint8_t()> randomByte;

 private:
  // One key from the sysop's keyboard, waited for without the poll: an
  // extended key comes back as NUL, its scan code swallowed.
  char ReadLocalKey();
  void WriteLine(std::string_view text);
  Runtime& rt_;
};

}  // namespace moki
