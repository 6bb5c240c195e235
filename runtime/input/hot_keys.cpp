// The default hot-key procedures and the default time and inactivity hooks.
#include "runtime/input/hot_keys.h"

#include <random>

#include "runtime/input/function_key_macros.h"
#include "runtime/runtime.h"
#include "runtime/shell/shell_hot_key.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr char kBackspace = 8, kEnter = 13, kEscape = 27;
constexpr uint8_t kCommandCode = 24;   // ^X
constexpr int kLocalKeyWaitMs = 1000;  // the longest a prompt sleeps between end checks

// Characters the line noise leaves out: flow control, the keys that stop or
// pause output, the end-of-file mark and the text codes' lead-in.
bool IsQuietNoise(uint8_t r) {
  switch (r) {
    case 1:
    case 6:
    case 11:
    case 12:
    case 17:
    case 19:
    case 22:
    case 23:
    case 25:
    case 26:
    case 96:
      return true;
    default:
      return false;
  }
}

}  // namespace

SysopHotKeys::SysopHotKeys(Runtime& rt) : rt_(rt) {
  randomByte = [generator = std::minstd_rand(std::random_device{}())]() mutable {
    return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 254)(generator));
  };
}

void SysopHotKeys::InstallDefaultHotKeys() {
  auto& slots = rt_.hooks.hotKeys;
  for (auto& slot : slots) slot = nullptr;
  slots[scan::kAltQ] = [this] { QuitHotKey(); };
  slots[scan::kAltO] = [this] { PagingHotKey(); };
  slots[scan::kAltS] = [this] { SecurityHotKey(); };
  slots[scan::kAltG] = [this] { LineNoiseHotKey(); };
  slots[scan::kAltH] = [this] { HangUpHotKey(); };
  slots[scan::kAltJ] = [this] { ShellHotKey(rt_); };
  for (uint8_t n = 1; n <= kFunctionKeyMacroCount; ++n)
    slots[scan::kAltF1 + n - 1] = [this, n] { rt_.macros.RunFunctionKeyMacro(n); };
  slots[scan::kAltL] = [this] { LockOutHotKey(); };
  slots[scan::kAltN] = [this] { SysopNextHotKey(); };
  slots[scan::kUp] = [this] { TimeUpHotKey(); };
  slots[scan::kDown] = [this] { TimeDownHotKey(); };
}

void SysopHotKeys::InstallSessionHooks() {
  rt_.hooks.timeHook = [this](uint16_t minutes) { TimeWarning(minutes); };
  rt_.hooks.inactivityHook = [this](uint16_t minutes) { return InactivityWarning(minutes); };
}

void SysopHotKeys::WriteLine(std::string_view text) {
  rt_.WriteOutput(PString(text) + "\r\n");
}

char SysopHotKeys::ReadLocalKey() {
  SysopConsole& keyboard = rt_.platform.console;
  while (!keyboard.KeyWaiting()) {
    if (rt_.platform.signals.EndRequested()) Halt(0);
    rt_.MirrorConsole();
    const int handles[] = {keyboard.WaitHandle()};
    rt_.platform.clock.WaitForInput(handles, KeyWaitMs(keyboard, kLocalKeyWaitMs));
  }
  const char key = static_cast<char>(keyboard.ReadKey());
  if (key == '\0' && keyboard.KeyWaiting()) keyboard.ReadKey();
  return key;
}

void SysopHotKeys::QuitHotKey() {
  Halt(0);
}

void SysopHotKeys::HangUpHotKey() {
  if (rt_.flags.localMode) Halt(0);
  rt_.port.SetDtr(false);  // the carrier watch then ends the call
}

void SysopHotKeys::PagingHotKey() {
  StatusLine& status = rt_.status;
  if (status.statusLineFrozen) return;
  status.WritePromptRows("Paging options: Paging Hours/Off/oN. (H/O/N)", "");
  static constexpr std::string_view kChoices = "HON";
  for (;;) {
    const char key = UpCaseChar(ReadLocalKey());
    if (key == kEscape) break;
    if (auto at = kChoices.find(key); key != '\0' && at != std::string_view::npos) {
      rt_.paging.SetPageStatus(static_cast<uint8_t>(at + 1));
      break;
    }
  }
  status.ShowStatusPage(static_cast<uint8_t>(rt_.exitInfo.record.StatusPage() + 10));
}

void SysopHotKeys::SecurityHotKey() {
  StatusLine& status = rt_.status;
  if (status.statusLineFrozen) return;
  uint32_t value = rt_.exitInfo.record.Security();
  bool first = true;
  char key = 0;
  do {
    status.WritePromptRows("Enter new security: " + NumberToText(static_cast<int32_t>(value)) + "_",
                           "");
    do {
      key = ReadLocalKey();
    } while (key != kBackspace && key != kEnter && key != kEscape && (key < '0' || key > '9'));
    // The first digit replaces the level shown instead of extending it.
    if (first && key != kBackspace && key != kEnter) value = 0;
    if (key == kBackspace) {
      value /= 10;
    } else if (key >= '0' && key <= '9' && value * 10 + (key - '0') <= 65535) {
      value = value * 10 + static_cast<uint32_t>(key - '0');
    }
    first = false;
  } while (key != kEnter && key != kEscape);
  if (key == kEnter) rt_.limits.LoadLimits(static_cast<uint16_t>(value));
  status.ShowStatusPage(static_cast<uint8_t>(rt_.exitInfo.record.StatusPage() + 10));
}

void SysopHotKeys::LineNoiseHotKey() {
  PString noise;
  while (noise.size() < 51) {
    // Up to three draws, so control characters come far more often than
    // printable ones.
    uint8_t r = randomByte();
    if (r > 32) r = randomByte();
    if (r > 32) r = randomByte();
    // ^X would open a command line in the translator and swallow the rest.
    if (!IsQuietNoise(r) && r != kCommandCode) noise.push_back(static_cast<char>(r));
  }
  // Through the channel like any text, so the sysop sees what the caller got.
  rt_.WriteOutput(noise);
}

void SysopHotKeys::LockOutHotKey() {
  ExitInfoRecord& record = rt_.exitInfo.record;
  record.SetU16(ExitInfoRecord::kSecurity, 0);
  if (!rt_.flags.localMode) rt_.port.PurgeOutput();
  rt_.input.stopKeys.clear();
  rt_.port.WaitOutputDrained();
  rt_.WriteOutput(
      "\x60"
      "a255:\x60"
      "a7:");
  rt_.term.ClearScreen();
  if (rt_.display.ShowDisplayFile("LockOut", "", false) != 0) WriteLine(rt_.prompts.GetPrompt(37));
  rt_.log.WriteLog("User disconnected after lockout message.");
  rt_.port.WaitOutputDrained();
  // In steps a signed minute count can hold.
  while (record.TimeLeft() != 0) {
    const uint16_t step = std::min<uint16_t>(record.TimeLeft(), 32767);
    rt_.sessionClock.AdjustTime(static_cast<int16_t>(-step));
  }
  rt_.port.SetDtr(false);
  Halt(0);
}

void SysopHotKeys::SysopNextHotKey() {
  ExitInfoRecord& record = rt_.exitInfo.record;
  record.SetU8(ExitInfoRecord::kSysopNext, record.U8(ExitInfoRecord::kSysopNext) != 0 ? 0 : 1);
  if (!rt_.status.statusLineFrozen) rt_.status.ShowStatusPage(11);
}

void SysopHotKeys::TimeUpHotKey() {
  rt_.sessionClock.AdjustTime(1);
  if (!rt_.status.statusLineFrozen) rt_.status.ShowStatusPage(1);
}

void SysopHotKeys::TimeDownHotKey() {
  // Exactly one minute's worth: ticks toward the next minute are dropped.
  rt_.sessionClock.limitTicks = SessionClock::kTicksPerMinute;
  if (!rt_.status.statusLineFrozen) rt_.status.ShowStatusPage(1);
  rt_.sessionClock.ClockStep();
}

void SysopHotKeys::TimeWarning(uint16_t minutesLeft) {
  const Prompts& prompts = rt_.prompts;
  if (minutesLeft >= 1 && minutesLeft <= 3) {
    WriteLine(prompts.GetPrompt(65) + " " + NumberToText(minutesLeft) + " " +
              prompts.GetPrompt(40) + "!\a");
  } else if (minutesLeft == 0) {
    WriteLine(prompts.GetPrompt(64));
    rt_.port.WaitOutputDrained();
  }
}

bool SysopHotKeys::InactivityWarning(uint16_t idleMinutes) {
  const Prompts& prompts = rt_.prompts;
  if (idleMinutes == 3) {
    WriteLine(prompts.GetPrompt(67) + "\a");
  } else if (idleMinutes == 4) {
    WriteLine(prompts.GetPrompt(66) + "\a");
    rt_.port.WaitOutputDrained();
    return true;
  }
  return false;
}

}  // namespace moki
