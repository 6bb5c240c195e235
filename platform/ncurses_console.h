// The sysop console on a real terminal through ncurses: the local screen's
// 80 by 25 cells drawn as Unicode glyphs in the PC's sixteen colours, and the
// terminal's keys read raw and decoded into the PC key stream.
//
// The terminal is opened by its device path, so it works when standard input
// and output are the caller's line. Output goes through ncurses, which sends
// only what changed; input is read with read(2) and decoded by KeyDecoder
// rather than by ncurses' keypad, which knows neither the PC scan codes nor
// Alt with a letter.
//
// A resize (SIGWINCH, for the controlling terminal) wakes a wait on the
// console: its wait handle is an epoll set of the keys and a pipe the signal
// handler writes to. The size is looked at before each frame as well, for a
// terminal that is not the controlling one; a new size redraws every cell.
// A terminal smaller than 80x25 is told to the sysop once, with what it
// does not show.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/notices.h"

struct screen;  // ncurses' SCREEN

namespace moki {

class TerminalGuard;

enum class ConsoleOpenError {
  kNone,
  kCannotOpen,           // the device could not be opened
  kNotATerminal,         // it is not a terminal
  kUnknownTerminalType,  // ncurses has no description of the terminal type
};

const char* ConsoleOpenErrorName(ConsoleOpenError error);

class NcursesConsole final : public SysopConsole {
 public:
  // Opens the terminal at DevicePath as TerminalType (a TERM value). Null,
  // with the reason in Error, when it cannot be used.
  // Notices, when given, hears of a terminal too small for the screen.
  static std::unique_ptr<NcursesConsole> Open(const std::string& devicePath,
                                              const std::string& terminalType,
                                              ConsoleOpenError* error = nullptr,
                                              NoticeSink* notices = nullptr);
  // The same on a terminal already open as In and Out (a program's own
  // standard input and output), which are duplicated and left as they are
  // found: no path is opened, so a terminal whose device another user owns
  // (after su) serves too.
  static std::unique_ptr<NcursesConsole> OpenOn(int in, int out, const std::string& terminalType,
                                                ConsoleOpenError* error = nullptr);
  ~NcursesConsole() override;
  NcursesConsole(const NcursesConsole&) = delete;
  NcursesConsole& operator=(const NcursesConsole&) = delete;

  bool Present() const override { return !lost_; }
  void Mirror(const VideoMemory& screen) override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  int WaitHandle() const override;
  int ServiceHandle() const override { return -1; }
  int64_t KeyDueInMs() const override;
  void Release() override;
  void Resume() override;
  void Bell() override;
  int TerminalHandle() const override { return lost_ ? -1 : outFd_; }
  ProgramAsker ProgramAskedBy() const override { return ProgramAsker::kConsole; }
  // Nobody watches through this console alone, and a program runs on its
  // own terminal.
  void Describe(const monitor::NodeFacts&) override {}
  std::string ProgramRefusal() const override { return {}; }
  int ProgramTerminal() const override { return TerminalHandle(); }
  int ProgramRelayHandle() const override { return -1; }
  void RelayProgram() override {}

 private:
  NcursesConsole() = default;
  ConsoleOpenError Start(const std::string& devicePath, const std::string& terminalType);
  ConsoleOpenError StartOn(const std::string& terminalType);
  void SetUpColours();
  short PairNumber(int fg, int bg) const;
  void EnterProgramMode();
  bool FollowTerminalSize();
  void WatchResizes();
  void TakeResizeSignal();
  void TellWhenTooSmall();
  void WholeScrollRegion();
  void DrawCell(int column, int row, const Cell& cell);
  void PlaceCursor(const VideoMemory& screen);
  void ReadTerminal(int64_t now);
  void FeedDecoder();

  int outFd_ = -1;         // blocking, for ncurses' output
  int inFd_ = -1;          // non-blocking, for the keys
  bool inShared_ = false;  // blocking, shared with others: looked at before a read
  int waitFd_ = -1;        // epoll: the keys and the resize pipe
  bool resizeHandler_ = false;
  NoticeSink* notices_ = nullptr;
  bool toldTooSmall_ = false;
  struct FileCloser {
    void operator()(std::FILE* file) const;
  };
  std::unique_ptr<std::FILE, FileCloser> outFile_;
  ::screen* screen_ = nullptr;
  std::unique_ptr<TerminalGuard> guard_;
  termios saved_{};  // the mode the terminal was found in
  std::string previousLocale_;

  enum class Palette : uint8_t { kNone, kEight, kSixteen };
  Palette palette_ = Palette::kNone;
  bool active_ = false;  // the terminal is in our mode
  bool lost_ = false;    // the terminal went away (hung up)

  // What the terminal was last given, so only changed cells are redrawn.
  const VideoMemory* lastScreen_ = nullptr;
  uint64_t lastGeneration_ = 0;
  bool redrawAll_ = true;
  std::array<Cell, VideoMemory::kColumns * VideoMemory::kRows> shown_{};

  KeyDecoder decoder_;
  std::array<uint8_t, 64> raw_{};
  std::size_t rawStart_ = 0;
  std::size_t rawEnd_ = 0;
  int64_t lastEmptyReadMs_ = -1;
};

}  // namespace moki
