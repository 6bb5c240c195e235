// The default hot-key procedures and the default time and inactivity hooks.
#include "runtime/input/hot_keys.h"

#include <random>
#include <utility>

#include "support/program_end.h"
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

SysopHotKeys::SysopHotKeys(HotKeyParts parts, HotKeyServices services)
    : parts_(parts), services_(std::move(services)) {
  // The distribution draws ints because the standard does not allow it a byte type. The closure
  // owns the generator and must be mutable to advance it.
  randomByte = [generator = std::minstd_rand(std::random_device{}())]() mutable {
    return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 254)(generator));
  };
}

void SysopHotKeys::InstallDefaultHotKeys() {
  auto& slots = parts_.hooks.hotKeys;
  // This wipes every slot, so a door's own hot keys must be assigned afterwards.
  for (auto& slot : slots) slot = nullptr;
  // The closures keep this, so the object must stay alive at its address for as long as the slots
  // can be called.
  slots[scan::kAltQ] = [this] { QuitHotKey(); };
  slots[scan::kAltO] = [this] { PagingHotKey(); };
  slots[scan::kAltS] = [this] { SecurityHotKey(); };
  slots[scan::kAltG] = [this] { LineNoiseHotKey(); };
  slots[scan::kAltH] = [this] { HangUpHotKey(); };
  slots[scan::kAltJ] = [this] { services_.shellHotKey(); };
  // Macro 1 goes to slot 104 and macro 10 to 113. Each closure copies n, since the loop variable
  // is gone when the key is pressed.
  for (uint8_t n = 1; n <= kFunctionKeyMacroCount; ++n)
    slots[scan::kAltF1 + n - 1] = [this, n] { parts_.macros.RunFunctionKeyMacro(n); };
  slots[scan::kAltL] = [this] { LockOutHotKey(); };
  slots[scan::kAltN] = [this] { SysopNextHotKey(); };
  slots[scan::kUp] = [this] { TimeUpHotKey(); };
  slots[scan::kDown] = [this] { TimeDownHotKey(); };
}

void SysopHotKeys::InstallSessionHooks() {
  parts_.hooks.timeHook = [this](uint16_t minutes) { TimeWarning(minutes); };
  parts_.hooks.inactivityHook = [this](uint16_t minutes) { return InactivityWarning(minutes); };
}

void SysopHotKeys::WriteLine(std::string_view text) {
  services_.writeOutput(PString(text) + "\r\n");
}

char SysopHotKeys::ReadLocalKey() {
  SysopConsole& keyboard = parts_.keyboard;
  while (!keyboard.KeyWaiting()) {
    // PollInput does not run during this wait, so the end check and the screen update are done
    // here; the session clock is not stepped meanwhile.
    if (parts_.signals.EndRequested()) Halt(0);
    services_.mirrorConsole();
    const int handles[] = {keyboard.WaitHandle()};
    parts_.clock.WaitForInput(handles, KeyWaitMs(keyboard, kLocalKeyWaitMs));
  }
  const char key = static_cast<char>(keyboard.ReadKey());
  if (key == '\0' && keyboard.KeyWaiting()) keyboard.ReadKey();
  return key;
}

void SysopHotKeys::QuitHotKey() {
  Halt(0);
}

void SysopHotKeys::HangUpHotKey() {
  if (parts_.flags.localMode) Halt(0);
  parts_.port.SetDtr(false);  // the carrier watch then ends the call
}

void SysopHotKeys::PagingHotKey() {
  StatusLine& status = parts_.status;
  if (status.statusLineFrozen) return;
  status.WritePromptRows("Paging options: Paging Hours/Off/oN. (H/O/N)", "");
  // The place in this string plus one is the mode: H gives 1, O gives 2 and N gives 3. Other keys
  // except Esc are ignored.
  static constexpr std::string_view kChoices = "HON";
  for (;;) {
    const char key = UpCaseChar(ReadLocalKey());
    if (key == kEscape) break;
    if (auto at = kChoices.find(key); key != '\0' && at != std::string_view::npos) {
      services_.setPageStatus(static_cast<uint8_t>(at + 1));
      break;
    }
  }
  status.ShowStatusPage(static_cast<uint8_t>(parts_.record.StatusPage() + 10));
}

void SysopHotKeys::SecurityHotKey() {
  StatusLine& status = parts_.status;
  if (status.statusLineFrozen) return;
  // Wider than the 16-bit level, so a digit too many can be tested without wrapping: 6553 and then
  // 5 gives 65535, while a 6 would make 65536 and is ignored.
  uint32_t value = parts_.record.Security();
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
    // Backspace as the first key edits the level shown: 100 becomes 10, where a first 5 gives 5.
    if (key == kBackspace) {
      value /= 10;
    } else if (key >= '0' && key <= '9' && value * 10 + (key - '0') <= 65535) {
      value = value * 10 + static_cast<uint32_t>(key - '0');
    }
    first = false;
  } while (key != kEnter && key != kEscape);
  // Enter pressed at once loads the limits of the unchanged level again; Esc drops what was typed.
  if (key == kEnter) services_.loadLimits(static_cast<uint16_t>(value));
  status.ShowStatusPage(static_cast<uint8_t>(parts_.record.StatusPage() + 10));
}

void SysopHotKeys::LineNoiseHotKey() {
  PString noise;
  // Counts the bytes kept, so a draw that is left out is made up for by another round.
  while (noise.size() < 51) {
    // Up to three draws, so control characters come far more often than
    // printable ones.
    uint8_t r = randomByte();
    // Draws of 200, 90 and 7 give 7; 200, 90 and 65 give 65.
    if (r > 32) r = randomByte();
    if (r > 32) r = randomByte();
    // ^X would open a command line in the translator and swallow the rest.
    if (!IsQuietNoise(r) && r != kCommandCode) noise.push_back(static_cast<char>(r));
  }
  // Through the channel like any text, so the sysop sees what the caller got.
  services_.writeOutput(noise);
}

void SysopHotKeys::LockOutHotKey() {
  ExitInfoRecord& record = parts_.record;
  record.SetU16(ExitInfoRecord::kSecurity, 0);
  if (!parts_.flags.localMode) parts_.port.PurgeOutput();
  // With a stop mark still in front, the output channel would drop the lockout message.
  parts_.input.stopKeys.clear();
  parts_.port.WaitOutputDrained();
  // The literals are split because a hex escape takes in every hex digit after it, and the a would
  // become part of it.
  services_.writeOutput(
      "\x60"
      "a255:\x60"
      "a7:");
  parts_.term.ClearScreen();
  // A result other than 0 falls back to prompt 37, so the caller still gets a message.
  if (services_.showDisplayFile("LockOut", "", false) != 0) WriteLine(services_.prompt(37));
  services_.writeLog("User disconnected after lockout message.");
  // The message has to leave before DTR drops below, or its end could be lost.
  parts_.port.WaitOutputDrained();
  // In steps a signed minute count can hold.
  while (record.TimeLeft() != 0) {
    // 40000 minutes go as -32767 and then -7233. The loop relies on AdjustTime lowering the
    // record's TimeLeft.
    const uint16_t step = std::min<uint16_t>(record.TimeLeft(), 32767);
    parts_.sessionClock.AdjustTime(static_cast<int16_t>(-step));
  }
  parts_.port.SetDtr(false);
  Halt(0);
}

void SysopHotKeys::SysopNextHotKey() {
  ExitInfoRecord& record = parts_.record;
  record.SetU8(ExitInfoRecord::kSysopNext, record.U8(ExitInfoRecord::kSysopNext) != 0 ? 0 : 1);
  if (!parts_.status.statusLineFrozen) parts_.status.ShowStatusPage(11);
}

void SysopHotKeys::TimeUpHotKey() {
  parts_.sessionClock.AdjustTime(1);
  if (!parts_.status.statusLineFrozen) parts_.status.ShowStatusPage(1);
}

void SysopHotKeys::TimeDownHotKey() {
  // Exactly one minute's worth: ticks toward the next minute are dropped.
  parts_.sessionClock.limitTicks = SessionClock::kTicksPerMinute;
  if (!parts_.status.statusLineFrozen) parts_.status.ShowStatusPage(1);
  // With the limit at a full minute, this step charges it now instead of at the next poll.
  parts_.sessionClock.ClockStep();
}

void SysopHotKeys::TimeWarning(uint16_t minutesLeft) {
  const PromptText& prompt = services_.prompt;
  // More than 3 minutes left writes nothing; 2 gives prompt 65, the number, prompt 40 and a bell.
  if (minutesLeft >= 1 && minutesLeft <= 3) {
    WriteLine(prompt(65) + " " + NumberToText(minutesLeft) + " " + prompt(40) + "!\a");
  } else if (minutesLeft == 0) {
    WriteLine(prompt(64));
    parts_.port.WaitOutputDrained();
  }
}

bool SysopHotKeys::InactivityWarning(uint16_t idleMinutes) {
  const PromptText& prompt = services_.prompt;
  if (idleMinutes == 3) {
    WriteLine(prompt(67) + "\a");
  } else if (idleMinutes == 4) {
    WriteLine(prompt(66) + "\a");
    // Returning true makes the poll log the timeout, drop DTR and end the program, so the text
    // must be out first.
    parts_.port.WaitOutputDrained();
    return true;
  }
  return false;
}

}  // namespace moki
