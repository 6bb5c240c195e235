// The watch: the hello awaited before the terminal is taken (so a refusal
// reads as plain text), then the loop of door frames and terminal keys.
#include "monitor/watch_screen.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/monitor/watcher_link.h"
#include "platform/ncurses_console.h"
#include "platform/posix_signals.h"

namespace moki {
namespace {

using Steady = std::chrono::steady_clock;

constexpr int kHelloWaitMs = 5000;
constexpr auto kHelpShown = std::chrono::seconds(3);
constexpr uint8_t kHelpColour = 0x70;  // black on light grey
constexpr int kKeyQuietMs = 60;        // lets a lone Esc time out

// A program the door runs for this watcher: its start, output, end.
struct ProgramEvent {
  monitor::MessageType type;
  std::string bytes;
};

struct Watch {
  VideoMemory screen;
  std::vector<ProgramEvent> program;  // in the order they came
  std::string reason;                 // why the door ended the watch
  bool greeted = false;
};

void Take(Watch& watch, const monitor::DoorMessage& message) {
  switch (message.type) {
    case monitor::MessageType::kHello:
      watch.greeted = message.version == monitor::kVersion;
      if (!watch.greeted) watch.reason = "the door speaks another monitor protocol version";
      break;
    case monitor::MessageType::kScreen:
      monitor::ApplyScreen(message.screen, watch.screen);
      break;
    case monitor::MessageType::kRefused:
      watch.reason = "refused: " + message.reason;
      break;
    case monitor::MessageType::kProgramStart:
    case monitor::MessageType::kProgramOutput:
    case monitor::MessageType::kProgramEnd:
      watch.program.push_back(
          {message.type, std::string(message.bytes.begin(), message.bytes.end())});
      break;
    default:
      break;
  }
}

// The door's hello, or the reason there is none.
bool AwaitHello(WatcherLink& link, Watch& watch) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(kHelloWaitMs);
  while (!watch.greeted && watch.reason.empty() && Steady::now() < deadline) {
    if (!link.Wait(-1, kHelloWaitMs).door) break;
    if (!link.Receive([&](const monitor::DoorMessage& m) { Take(watch, m); })) break;
  }
  if (!watch.greeted && watch.reason.empty())
    watch.reason = "cannot reach the door: it did not answer within 5 s";
  return watch.greeted && watch.reason.empty();
}

std::string HelpText(uint8_t node, bool readOnly) {
  std::string text = " moki-monitor: node " + std::to_string(node) + ". Ctrl-] detaches; " +
                     (readOnly ? "read-only, no keys are sent." : "keys go to the door.");
  text.resize(VideoMemory::kColumns, ' ');
  return text;
}

void Overlay(VideoMemory& shown, const std::string& help) {
  for (int column = 0; column < VideoMemory::kColumns; ++column)
    shown.At(column, 0) = Cell{static_cast<uint8_t>(help[column]), kHelpColour};
}

class WatchLoop {
 public:
  WatchLoop(WatcherLink& link, Watch& watch, SysopConsole& console, const WatcherTerminal& terminal,
            uint8_t node, bool readOnly)
      : link_(link),
        watch_(watch),
        console_(console),
        terminal_(terminal),
        help_(HelpText(node, readOnly)),
        readOnly_(readOnly) {}

  // Runs until detached, the door ends, or the monitor is told to end.
  bool Run(const EndSignals& signals) {
    const auto helpUntil = Steady::now() + kHelpShown;
    bool keysCame = false;
    while (!signals.EndRequested() && console_.Present()) {
      const auto now = Steady::now();
      if (!program_) Draw(now < helpUntil);
      int timeout = keysCame ? kKeyQuietMs : -1;
      if (now < helpUntil && !program_) {
        const int left =
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(helpUntil - now).count()) +
            1;
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
      const int keys = program_ ? program_->WaitHandle() : console_.WaitHandle();
      const WatcherLink::Woken woken = link_.Wait(keys, program_ ? -1 : timeout);
      if (woken.door && !link_.Receive([&](const monitor::DoorMessage& m) { Take(watch_, m); })) {
        if (watch_.reason.empty()) watch_.reason = "the door has ended";
        return false;
      }
      if (!watch_.reason.empty()) return false;
      FollowProgram();
      if (program_) {
        keysCame = false;
        if (woken.other && !link_.SendProgramKeys(program_->ReadKeys()))
          watch_.reason = "the door has ended";
        if (program_->Lost()) return true;  // this terminal is gone: leave the door be
        continue;
      }
      keysCame = woken.other;
      if (!PassKeys()) return true;
    }
    return true;
  }

 private:
  // A program's screen replaces the door's on this terminal while it runs:
  // ncurses lets go of it and the bytes pass through raw; after it, the
  // door's screen is drawn again whole.
  void FollowProgram() {
    for (const ProgramEvent& event : watch_.program) {
      if (event.type == monitor::MessageType::kProgramStart && !program_) {
        console_.Release();
        program_ = std::make_unique<ProgramPassThrough>(terminal_.in, terminal_.out);
      } else if (event.type == monitor::MessageType::kProgramOutput && program_) {
        program_->Show({reinterpret_cast<const uint8_t*>(event.bytes.data()), event.bytes.size()});
      } else if (event.type == monitor::MessageType::kProgramEnd && program_) {
        program_.reset();
        console_.Resume();
      }
    }
    watch_.program.clear();
  }

  // The door's screen is copied cell by cell, so that what is drawn keeps a
  // change count of its own for the console to go by.
  void Draw(bool withHelp) {
    const VideoMemory& door = watch_.screen;
    for (int row = 0; row < VideoMemory::kRows; ++row)
      for (int column = 0; column < VideoMemory::kColumns; ++column)
        shown_.At(column, row) = door.At(column, row);
    if (withHelp) Overlay(shown_, help_);
    shown_.SetCursor(door.CursorColumn(), door.CursorRow());
    console_.Mirror(shown_);
  }

  // False when the detach key came.
  bool PassKeys() {
    std::vector<uint8_t> keys;
    bool detach = false;
    while (!detach && console_.KeyWaiting()) {
      const uint8_t key = console_.ReadKey();
      detach = !afterNul_ && key == kDetachKey;
      if (detach) break;
      afterNul_ = !afterNul_ && key == 0;
      keys.push_back(key);
    }
    if (!readOnly_ && !keys.empty() && !link_.SendKeys(keys) && watch_.reason.empty())
      watch_.reason = "the door has ended";
    return !detach;
  }

  WatcherLink& link_;
  Watch& watch_;
  SysopConsole& console_;
  const WatcherTerminal& terminal_;
  std::string help_;
  bool readOnly_;
  bool afterNul_ = false;
  VideoMemory shown_;
  std::unique_ptr<ProgramPassThrough> program_;
};

}  // namespace

int WatchDoor(const std::string& path, uint8_t node, bool readOnly, const Environment& env) {
  WatcherLink link(path, readOnly ? monitor::Role::kWatchReadOnly : monitor::Role::kWatch);
  Watch watch;
  if (!link.Connected()) {
    std::fprintf(stderr, "moki-monitor: node %u: %s%s\n", node,
                 link.Busy() ? "cannot reach the door: " : "", link.Error().c_str());
    return 1;
  }
  if (!AwaitHello(link, watch)) {
    std::fprintf(stderr, "moki-monitor: node %u: %s\n", node, watch.reason.c_str());
    return 1;
  }
  PosixEndSignals signals(false);
  std::string type = env.Get("TERM").value_or("");
  if (type.empty()) type = "xterm";
  const WatcherTerminal terminal = OpenWatcherTerminal();
  if (terminal.in < 0) {
    std::fprintf(stderr, "moki-monitor: %s\n", terminal.error.c_str());
    return 1;
  }
  ConsoleOpenError error = ConsoleOpenError::kNone;
  std::unique_ptr<NcursesConsole> console =
      NcursesConsole::OpenOn(terminal.in, terminal.out, type, &error);
  if (!console) {
    std::fprintf(stderr, "moki-monitor: %s\n", ConsoleOpenErrorName(error));
    return 1;
  }
  WakeOnResize();
  const bool detached = WatchLoop(link, watch, *console, terminal, node, readOnly).Run(signals);
  console.reset();
  if (detached) {
    std::fprintf(stderr, "Detached from node %u; the door runs on.\n", node);
    return 0;
  }
  std::fprintf(stderr, "moki-monitor: node %u: %s\n", node, watch.reason.c_str());
  return watch.reason == "the door has ended" ? 0 : 1;
}

}  // namespace moki
