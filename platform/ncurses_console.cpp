// The ncurses sysop console. The terminal is opened twice: a blocking
// descriptor for ncurses' output, so a slow terminal delays a frame instead
// of losing it, and a non-blocking one for the keys. Opening the console
// changes no signal disposition of the process (ncurses would otherwise take
// SIGINT, SIGTERM and SIGTSTP for itself) and no locale category but
// LC_CTYPE, which ncurses needs in UTF-8 to draw the glyphs.
#include "platform/ncurses_console.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/terminal_guard.h"

namespace moki {
namespace {

// PC colour numbers (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6) in
// curses' order, which is the ANSI one.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short CursesColour(int pc) {
  return static_cast<short>(kPcToCurses[pc & 7] + (pc & 8 ? 8 : 0));
}

// The attribute byte 07h, light grey on black: the colour pair numbering is
// turned by this so that it is pair 0.
constexpr int kLightGreyOnBlack = 0x07;

// Undoes what was drawn, whatever the terminal type: attributes off and the
// cursor shown.
constexpr char kResetAttributes[] = "\033[0m\033[?25h";

// ncurses sets a scroll region of the rows it knows and leaves it behind; a
// terminal resized meanwhile, or a shell run on it, would then scroll only
// part of its rows. A margin setting without rows is the whole screen on
// every VT100-like terminal; it homes the cursor, so the cursor is saved
// around it.
constexpr char kWholeScrollRegion[] = "\0337\033[r\0338";

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// ncurses installs handlers for the job-control and ending signals when it
// finds the defaults; those signals belong to the rest of the program.
class KeepSignalActions {
 public:
  KeepSignalActions() {
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  ~KeepSignalActions() {
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

 private:
  static constexpr int kSignals[] = {SIGINT,   SIGQUIT, SIGTERM, SIGTSTP,
                                     SIGWINCH, SIGCONT, SIGTTIN, SIGTTOU};
  static constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
  struct sigaction saved_[kCount];
};

// The resize signal's way into a wait: the handler sets the flag (looked at
// without a system call) and writes a byte to the pipe (which wakes poll,
// even when the signal came just before it). Made once per process; the
// handler only stands while a console is open.
int resizePipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
struct sigaction earlierResizeAction {};

void OnResize(int) {
  const int saved = errno;
  resized = 1;
  const char byte = 1;
  const ssize_t written = write(resizePipe[1], &byte, 1);  // a full pipe wakes the wait already
  (void)written;
  errno = saved;
}

bool ResizePipeReady() {
  if (resizePipe[0] >= 0) return true;
  return pipe2(resizePipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

bool LocaleIsUtf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Makes LC_CTYPE UTF-8: the environment's locale when it is one, else C.UTF-8.
// Returns the setting to go back to.
std::string UseUtf8Locale() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  std::string previous = current ? current : "C";
  if (LocaleIsUtf8()) return previous;
  if (setlocale(LC_CTYPE, "") && LocaleIsUtf8()) return previous;
  setlocale(LC_CTYPE, "C.UTF-8");
  return previous;
}

// The terminal's own way out of the alternate screen, when ncurses entered it.
std::string LeaveAlternateScreen() {
  char* rmcup = tigetstr(const_cast<char*>("rmcup"));
  if (rmcup == nullptr || reinterpret_cast<std::intptr_t>(rmcup) == -1) return {};
  if (std::strlen(rmcup) > 48) return {};
  return rmcup;
}

}  // namespace

const char* ConsoleOpenErrorName(ConsoleOpenError error) {
  switch (error) {
    case ConsoleOpenError::kNone:
      return "none";
    case ConsoleOpenError::kCannotOpen:
      return "cannot open the terminal";
    case ConsoleOpenError::kNotATerminal:
      return "not a terminal";
    case ConsoleOpenError::kUnknownTerminalType:
      return "unknown terminal type";
  }
  return "?";
}

void NcursesConsole::FileCloser::operator()(std::FILE* file) const {
  std::fclose(file);
}

std::unique_ptr<NcursesConsole> NcursesConsole::Open(const std::string& devicePath,
                                                     const std::string& terminalType,
                                                     ConsoleOpenError* error, NoticeSink* notices) {
  std::unique_ptr<NcursesConsole> console(new NcursesConsole());
  console->notices_ = notices;
  const ConsoleOpenError result = console->Start(devicePath, terminalType);
  if (error != nullptr) *error = result;
  if (result != ConsoleOpenError::kNone) return nullptr;
  return console;
}

std::unique_ptr<NcursesConsole> NcursesConsole::OpenOn(int in, int out,
                                                       const std::string& terminalType,
                                                       ConsoleOpenError* error) {
  std::unique_ptr<NcursesConsole> console(new NcursesConsole());
  console->inShared_ = true;
  ConsoleOpenError result = ConsoleOpenError::kCannotOpen;
  console->outFd_ = fcntl(out, F_DUPFD_CLOEXEC, 0);
  console->inFd_ = fcntl(in, F_DUPFD_CLOEXEC, 0);
  if (console->outFd_ >= 0 && console->inFd_ >= 0) {
    result =
        isatty(console->inFd_) ? console->StartOn(terminalType) : ConsoleOpenError::kNotATerminal;
  }
  if (error != nullptr) *error = result;
  if (result != ConsoleOpenError::kNone) return nullptr;
  return console;
}

ConsoleOpenError NcursesConsole::Start(const std::string& devicePath,
                                       const std::string& terminalType) {
  outFd_ = open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (outFd_ < 0) return ConsoleOpenError::kCannotOpen;
  if (!isatty(outFd_)) return ConsoleOpenError::kNotATerminal;
  inFd_ = open(devicePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (inFd_ < 0) return ConsoleOpenError::kCannotOpen;
  return StartOn(terminalType);
}

ConsoleOpenError NcursesConsole::StartOn(const std::string& terminalType) {
  if (!isatty(outFd_) || tcgetattr(outFd_, &saved_) != 0) return ConsoleOpenError::kNotATerminal;
  outFile_.reset(fdopen(outFd_, "w"));
  if (!outFile_) return ConsoleOpenError::kCannotOpen;

  previousLocale_ = UseUtf8Locale();
  {
    KeepSignalActions keep;
    // The size comes from the device itself: LINES and COLUMNS in the
    // environment may describe another terminal, and a terminal type's own
    // line count (none for the Linux console, 24 for most others) is not
    // the window the sysop has.
    use_env(FALSE);
    use_tioctl(TRUE);
    screen_ = newterm(terminalType.c_str(), outFile_.get(), outFile_.get());
  }
  if (screen_ == nullptr) return ConsoleOpenError::kUnknownTerminalType;

  guard_ = std::make_unique<TerminalGuard>(
      outFd_, saved_, LeaveAlternateScreen() + kWholeScrollRegion + kResetAttributes);
  EnterProgramMode();
  SetUpColours();
  WatchResizes();
  active_ = true;
  return ConsoleOpenError::kNone;
}

// Without the pipe or epoll the keys alone wake a wait, and the size is
// still followed frame by frame.
void NcursesConsole::WatchResizes() {
  if (!ResizePipeReady()) return;
  waitFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (waitFd_ < 0) return;
  epoll_event keys{EPOLLIN, {.fd = inFd_}};
  epoll_event resize{EPOLLIN, {.fd = resizePipe[0]}};
  if (epoll_ctl(waitFd_, EPOLL_CTL_ADD, inFd_, &keys) != 0 ||
      epoll_ctl(waitFd_, EPOLL_CTL_ADD, resizePipe[0], &resize) != 0) {
    close(waitFd_);
    waitFd_ = -1;
    return;
  }
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  resizeHandler_ = sigaction(SIGWINCH, &action, &earlierResizeAction) == 0;
}

void NcursesConsole::TakeResizeSignal() {
  if (!resized) return;
  resized = 0;
  char drained[64];
  while (read(resizePipe[0], drained, sizeof drained) > 0) {
  }
}

void NcursesConsole::TellWhenTooSmall() {
  if (toldTooSmall_ || notices_ == nullptr) return;
  if (LINES >= VideoMemory::kRows && COLS >= VideoMemory::kColumns) return;
  toldTooSmall_ = true;
  std::string lost;
  if (LINES < VideoMemory::kRows) {
    lost = LINES == VideoMemory::kRows - 1
               ? "row 25 (the status line's second row)"
               : "rows " + std::to_string(LINES + 1) + " to 25 (the status line" +
                     (LINES < VideoMemory::kRows - 2 ? " among them)" : ")");
  }
  if (COLS < VideoMemory::kColumns) {
    if (!lost.empty()) lost += " and ";
    lost += "columns " + std::to_string(COLS + 1) + " to 80";
  }
  notices_->Notice("\xfe The sysop's terminal is " + std::to_string(COLS) + "x" +
                   std::to_string(LINES) + ", smaller than the door's 80x25 screen: " + lost +
                   " not shown; make it 80x25 or larger\r\n");
}

NcursesConsole::~NcursesConsole() {
  Release();
  if (resizeHandler_) sigaction(SIGWINCH, &earlierResizeAction, nullptr);
  if (waitFd_ >= 0) close(waitFd_);
  guard_.reset();
  if (screen_ != nullptr) {
    set_term(screen_);
    delscreen(screen_);
  }
  if (outFile_) {
    outFile_.reset();  // closes outFd_
  } else if (outFd_ >= 0) {
    close(outFd_);
  }
  if (inFd_ >= 0) close(inFd_);
  if (!previousLocale_.empty()) setlocale(LC_CTYPE, previousLocale_.c_str());
}

// Raw keys: no echo, no signals from Ctrl-C or Ctrl-Z, no flow control, CR
// as CR, all eight bits; and no ncurses key handling of its own.
void NcursesConsole::EnterProgramMode() {
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  // ncurses would otherwise cut a frame short while keys are waiting.
  typeahead(-1);
  curs_set(1);
  def_prog_mode();
}

// One colour pair per foreground and background. Pair 0 cannot be defined,
// only assumed, so it is made the PC's usual light grey on black and the
// numbering is turned so that this combination falls on it; an 8-colour
// terminal with 64 pairs then has room for all of them.
void NcursesConsole::SetUpColours() {
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 8 * 16) {
    palette_ = Palette::kSixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    palette_ = Palette::kEight;
  } else {
    return;
  }
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  const int foregrounds = palette_ == Palette::kSixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const short pair = PairNumber(fg, bg);
      if (pair != 0) init_pair(pair, CursesColour(fg), CursesColour(bg));
    }
  }
}

short NcursesConsole::PairNumber(int fg, int bg) const {
  const int foregrounds = palette_ == Palette::kSixteen ? 16 : 8;
  return static_cast<short>((bg * foregrounds + fg) ^ kLightGreyOnBlack);
}

void NcursesConsole::DrawCell(int column, int row, const Cell& cell) {
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  switch (palette_) {
    case Palette::kSixteen:
      pair = PairNumber(fg, bg);
      break;
    case Palette::kEight:
      pair = PairNumber(fg & 7, bg);
      if (fg & 8) attrs |= A_BOLD;
      break;
    case Palette::kNone:
      if (fg & 8) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
      break;
  }
  const wchar_t text[2] = {static_cast<wchar_t>(Cp437Glyph(cell.ch)), L'\0'};
  cchar_t glyph;
  setcchar(&glyph, text, attrs, pair, nullptr);
  mvadd_wch(row, column, &glyph);
}

// The terminal may have been resized; ncurses only notices inside getch,
// which is never called, so the size is asked for here.
bool NcursesConsole::FollowTerminalSize() {
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  if (size.ws_row == LINES && size.ws_col == COLS) return false;
  resizeterm(size.ws_row, size.ws_col);
  // The terminal has moved or dropped rows of its own: what ncurses thinks
  // is on it is no longer there, so everything is sent again.
  clearok(curscr, TRUE);
  redrawAll_ = true;
  return true;
}

void NcursesConsole::PlaceCursor(const VideoMemory& screen) {
  const int row = std::clamp(screen.CursorRow() - 1, 0, std::max(LINES - 1, 0));
  const int column = std::clamp(screen.CursorColumn() - 1, 0, std::max(COLS - 1, 0));
  move(row, column);
}

void NcursesConsole::Mirror(const VideoMemory& screen) {
  if (!active_ || lost_) return;
  set_term(screen_);
  TakeResizeSignal();
  const bool resized = FollowTerminalSize();
  TellWhenTooSmall();
  if (!resized && !redrawAll_ && &screen == lastScreen_ && screen.Generation() == lastGeneration_)
    return;
  // A terminal smaller than the PC screen shows what fits.
  const int rows = std::min(LINES, VideoMemory::kRows);
  const int columns = std::min(COLS, VideoMemory::kColumns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = screen.At(column, row);
      Cell& shown = shown_[row * VideoMemory::kColumns + column];
      if (!redrawAll_ && cell == shown) continue;
      DrawCell(column, row, cell);
      shown = cell;
    }
  }
  PlaceCursor(screen);
  refresh();
  lastScreen_ = &screen;
  lastGeneration_ = screen.Generation();
  redrawAll_ = false;
}

// A read that found nothing is not repeated within the same millisecond: a
// door that writes much polls after every chunk, and a system call per poll
// would cost more than the chunk.
bool NcursesConsole::KeyWaiting() {
  TakeResizeSignal();  // the wait it woke is over; the next frame follows the size
  const int64_t now = NowMs();
  if (!decoder_.KeyReady() && active_ && !lost_ && now != lastEmptyReadMs_) ReadTerminal(now);
  decoder_.Expire(now);
  return decoder_.KeyReady();
}

uint8_t NcursesConsole::ReadKey() {
  return decoder_.KeyReady() ? decoder_.NextKey() : 0;
}

int NcursesConsole::WaitHandle() const {
  if (!active_ || lost_) return -1;
  return waitFd_ >= 0 ? waitFd_ : inFd_;
}

// Bytes already read wait in the decoder, or here for its room, where no
// descriptor shows them.
int64_t NcursesConsole::KeyDueInMs() const {
  if (decoder_.KeyReady() || (rawStart_ < rawEnd_ && active_ && !lost_)) return 0;
  if (!decoder_.Pending()) return -1;
  return std::max<int64_t>(decoder_.Deadline() - NowMs(), 0);
}

void NcursesConsole::ReadTerminal(int64_t now) {
  FeedDecoder();
  if (rawStart_ < rawEnd_) return;  // the decoder is full; the rest waits
  // A descriptor shared with the shell stays blocking, as the shell wants
  // it; it is read only when it has something.
  pollfd look{inFd_, POLLIN, 0};
  if (inShared_ && poll(&look, 1, 0) == 0) {
    lastEmptyReadMs_ = now;
    return;
  }
  const ssize_t n = read(inFd_, raw_.data(), raw_.size());
  lastEmptyReadMs_ = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? now : -1;
  if (n > 0) {
    rawStart_ = 0;
    rawEnd_ = static_cast<std::size_t>(n);
    FeedDecoder();
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    // Hung up (the sysop's window closed): headless from now on, and no
    // descriptor that would wake every wait at once.
    lost_ = true;
  }
}

void NcursesConsole::FeedDecoder() {
  const int64_t now = NowMs();
  while (rawStart_ < rawEnd_ && decoder_.HasRoom()) decoder_.Feed(raw_[rawStart_++], now);
}

void NcursesConsole::Release() {
  if (!active_) return;
  set_term(screen_);
  {
    KeepSignalActions keep;
    endwin();
  }
  WholeScrollRegion();
  // Exactly the mode it was found in, whatever ncurses thinks it was.
  tcsetattr(outFd_, TCSADRAIN, &saved_);
  guard_->Arm(false);
  active_ = false;
}

// Through ncurses' own stream, after what endwin sent.
void NcursesConsole::WholeScrollRegion() {
  std::fputs(kWholeScrollRegion, outFile_.get());
  std::fflush(outFile_.get());
}

void NcursesConsole::Resume() {
  if (active_ || lost_ || screen_ == nullptr) return;
  set_term(screen_);
  guard_->Arm(true);
  {
    KeepSignalActions keep;
    reset_prog_mode();
    clearok(curscr, TRUE);
    refresh();
  }
  active_ = true;
  redrawAll_ = true;
}

// Not while a program has the terminal: its screen is not ours to ring in.
void NcursesConsole::Bell() {
  if (!active_) return;
  set_term(screen_);
  beep();
}

}  // namespace moki
