// The ncurses console on the slave side of a pty: what reaches the terminal
// (read back through libvterm, a real terminal emulator), the keys, and the
// terminal's mode on every way out.
#include "platform/ncurses_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "fakes/fake_console.h"
#include "platform/console_factory.h"
#include "platform/environment.h"
#include "platform/scratch_dir.h"

#if HAVE_VTERM
#include <vterm.h>
#endif

namespace moki {
namespace {

// Opens a console on one end of a pty and plays the terminal on the other. Output runs from Mirror
// through the pty to MasterReader, whose Sync cuts out the bytes sent since the previous Sync, and
// Terminal turns those into cells, cursor and screen state. Updates build on earlier ones, so one
// Terminal must be fed each batch in order. Keys go the other way, from Pty::Type to ReadKeys.
// Modes are read through the slave, before and after the console has held it. The last tests check
// how the factory picks a terminal and what it says when it refuses one.
constexpr char kTerminalType[] = "xterm-256color";

// Compares field by field because a memcmp of the whole struct would also compare padding. The
// speeds go through their accessors, as where they are stored differs between systems.
bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A pty pair: the console opens the slave by name; the test plays the
// terminal on the master.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string name;

  // The size is given to openpty so that it is in place before a console opens the slave. A
  // failure is reported with EXPECT because the ASSERT macros return, which a constructor cannot
  // do with a value.
  explicit Pty(int columns = 80, int rows = 25) {
    char path[128];
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    EXPECT_EQ(openpty(&master, &slave, path, nullptr, &size), 0);
    name = path;
  }
  // Both ends are closed here without a check, so a test that closes one itself must put another
  // descriptor in its place, or a number since reused could be closed.
  ~Pty() {
    close(master);
    close(slave);
  }
  // The mode belongs to the terminal, not to a descriptor, so this slave descriptor shows what the
  // console set through its own.
  termios Mode() const {
    termios mode{};
    tcgetattr(slave, &mode);
    return mode;
  }
  // Bytes written to the master arrive on the slave as typed input. A failed ASSERT leaves only
  // this function, and the calling test goes on.
  void Type(const std::string& keys) const {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
};

// Gathers everything the console sends, on a thread of its own so a large
// frame never blocks on a full pty.
class MasterReader {
 public:
  explicit MasterReader(int master) : master_(master), thread_([this] { Run(); }) {}
  // Run looks at the flag at least after each 20 ms poll, so the join is short. The reader must go
  // before the Pty whose master it reads, hence it is declared after it.
  ~MasterReader() {
    stop_ = true;
    thread_.join();
  }
  // Everything sent so far: a marker is written on the slave side after the
  // console's output and waited for, so the console's bytes are all in.
  std::string Sync(int slave) {
    // A window title sequence with a running number. The closing \007 keeps the first marker,
    // sync1, from matching inside sync10.
    const std::string marker = "\033]2;sync" + std::to_string(++syncs_) + "\007";
    EXPECT_EQ(write(slave, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
    // 400 rounds of 5 ms give the output about two seconds to arrive.
    for (int i = 0; i < 400; ++i) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::size_t at = bytes_.find(marker);
        if (at != std::string::npos) {
          std::string sent = bytes_.substr(0, at);
          // The marker goes too, so the emulator never sees it and the next call starts right
          // behind it: with "abc", marker, "d" in the buffer, "abc" is returned and "d" stays.
          bytes_.erase(0, at + marker.size());
          return sent;
        }
      }
      // Sleeps outside the lock's scope, otherwise Run could not append the bytes being waited
      // for.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the terminal output never settled";
    return {};
  }

 private:
  void Run() {
    while (!stop_) {
      // The timeout is what lets the loop notice stop_ when the terminal is silent.
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      // A failed or empty read goes back to the stop check instead of ending the thread, so later
      // output is still gathered.
      if (n <= 0) continue;
      // Locked only for the append, so Sync is not held up while this thread waits in poll.
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string bytes_;
  // Used only by the thread that calls Sync, so it needs no lock.
  int syncs_ = 0;
  // Declared last because members are initialised in this order: Run starts at once and uses the
  // flag, the mutex and the buffer.
  std::thread thread_;
};

// Keys from the console until Count bytes have come or a second has passed.
std::string ReadKeys(SysopConsole& console, std::size_t count) {
  std::string keys;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // The inner loop takes everything waiting, so the result can be longer than count, or shorter
  // when the time runs out.
  while (keys.size() < count && std::chrono::steady_clock::now() < until) {
    while (console.KeyWaiting()) keys.push_back(static_cast<char>(console.ReadKey()));
    // The handle is -1 while the console has no terminal; poll ignores a negative descriptor and
    // just waits. The 10 ms limit also brings the loop back for a key that falls due by time
    // alone, such as a lone Esc.
    pollfd p{console.WaitHandle(), POLLIN, 0};
    poll(&p, 1, 10);
  }
  return keys;
}

// Covers the cases a text mode cell can pose: block, control code and accented glyphs, a zero
// character, bright and blinking colours, and the first and last cell. In an attribute the low
// four bits are the foreground, the next three the background and the top bit is blink, so 0x8C is
// blinking 12 on 0.
VideoMemory SampleScreen() {
  VideoMemory screen;
  struct {
    int column, row;
    uint8_t ch, attr;
  } const cells[] = {
      {0, 0, 'A', 0x07},  {1, 0, 0xDB, 0x1E}, {2, 0, 0x01, 0x8C},   {3, 0, 0xB0, 0x23},
      {4, 0, 0x00, 0x70}, {5, 0, 'b', 0x06},  {40, 12, 0xE1, 0x5D}, {79, 24, 0xFE, 0x4F},
  };
  for (const auto& c : cells) screen.At(c.column, c.row) = Cell{c.ch, c.attr};
  // The cursor counts from 1 while At counts from 0: 10,5 shows up as column 9, row 4 in the
  // emulator.
  screen.SetCursor(10, 5);
  return screen;
}

#if HAVE_VTERM
// A terminal emulator fed with what the console sent.
class Terminal {
 public:
  struct Shown {
    char32_t ch;
    int fg, bg;  // palette index, -1 for the terminal's default
    bool blink;
    bool bold;
  };

  // libvterm takes rows before columns throughout, the reverse of this class.
  Terminal(int columns = 80, int rows = 25) : vt_(vterm_new(rows, columns)) {
    // Without UTF-8 the three bytes of a block glyph would be read as separate characters.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Gives the emulator a second buffer, without which it would not follow a switch to the
    // alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    callbacks_.settermprop = &Terminal::OnProperty;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // The callbacks are set before this reset so that properties it reports already reach
    // OnProperty.
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int columns, int rows) { vterm_set_size(vt_, rows, columns); }

  Shown At(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    // An empty cell holds 0 in the emulator; it is turned into a space so that tests need not tell
    // a cleared cell from a written blank.
    return {cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]), Index(cell.fg),
            Index(cell.bg), cell.attrs.blink != 0, cell.attrs.bold != 0};
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursorVisible = true;
  bool altScreen = false;

 private:
  static int Index(const VTermColor& colour) {
    // Asked first because a default colour may be stored as RGB and would otherwise come out as
    // -2, the value for a colour outside the palette.
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
  }
  // Static because the C library calls it; the object comes back through the user pointer.
  // Returning 1 tells the library the property was handled.
  static int OnProperty(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = value->boolean;
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  // libvterm keeps pointers to this struct and to the object itself, so both must stay in place as
  // long as vt_ lives.
  VTermScreenCallbacks callbacks_{};
};
#endif

class NcursesConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before Open, which changes the mode; later it would be no measure of a proper restore.
    before_ = pty_.Mode();
    ConsoleOpenError error;
    console_ = NcursesConsole::Open(pty_.name, kTerminalType, &error);
    ASSERT_TRUE(console_) << ConsoleOpenErrorName(error);
  }
  std::string Sent() { return reader_.Sync(pty_.slave); }

  Pty pty_;
  // Members are destroyed in reverse, so the console restores the terminal while this reader still
  // drains it, and the pty closes last.
  MasterReader reader_{pty_.master};
  termios before_{};
  std::unique_ptr<NcursesConsole> console_;
};

#if HAVE_VTERM
TEST_F(NcursesConsoleTest, MirrorShowsGlyphsColoursAndCursor) {
  const VideoMemory screen = SampleScreen();
  console_->Mirror(screen);
  Terminal terminal;
  terminal.Feed(Sent());

  // Palette indexes are the terminal's ANSI order: PC blue 1 is ANSI 4,
  // PC brown 6 is ANSI 3, and the bright PC colours are 8 to 15.
  struct {
    int column, row;
    // Traced for cell 1,0: attribute 0x1E is foreground 14 on background 1. Background 1 becomes
    // 4; 14 is bright 6, and 6 becomes 3, so the foreground is 8 + 3 = 11. Cell 6,0 is not set by
    // SampleScreen and stands for the untouched ones.
    char32_t ch;
    int fg, bg;
    bool blink;
  } const expected[] = {
      {0, 0, U'A', 7, 0, false},    {1, 0, U'█', 11, 4, false},   {2, 0, U'☺', 9, 0, true},
      {3, 0, U'░', 6, 2, false},    {4, 0, U' ', 0, 7, false},    {5, 0, U'b', 3, 0, false},
      {40, 12, U'ß', 13, 5, false}, {79, 24, U'■', 15, 1, false}, {6, 0, U' ', 7, 0, false},
  };
  for (const auto& e : expected) {
    const Terminal::Shown shown = terminal.At(e.column, e.row);
    SCOPED_TRACE(::testing::Message() << "cell " << e.column << "," << e.row);
    EXPECT_EQ(shown.ch, e.ch);
    EXPECT_EQ(shown.fg, e.fg);
    EXPECT_EQ(shown.bg, e.bg);
    EXPECT_EQ(shown.blink, e.blink);
  }
  EXPECT_EQ(terminal.Cursor().col, 9);
  EXPECT_EQ(terminal.Cursor().row, 4);
  EXPECT_TRUE(terminal.cursorVisible);
}

TEST_F(NcursesConsoleTest, SendsOnlyWhatChanged) {
  VideoMemory screen = SampleScreen();
  console_->Mirror(screen);
  Terminal terminal;
  terminal.Feed(Sent());

  console_->Mirror(screen);
  EXPECT_EQ(Sent(), "") << "an unchanged screen is not sent again";

  screen.At(20, 10) = Cell{'Z', 0x0A};
  screen.Touch();
  console_->Mirror(screen);
  const std::string update = Sent();
  // A full frame has 2000 cells, so 100 bytes leave room for cursor and colour sequences around
  // one cell but not for a redraw.
  EXPECT_LT(update.size(), 100u) << "one changed cell, not a whole frame";
  terminal.Feed(update);
  EXPECT_EQ(terminal.At(20, 10).ch, U'Z');
  EXPECT_EQ(terminal.At(20, 10).fg, 10);
  // This cell was in the first batch only, so it shows that the update left the rest of the
  // picture alone.
  EXPECT_EQ(terminal.At(1, 0).ch, U'█');
}

TEST_F(NcursesConsoleTest, ReleaseHandsBackNormalTerminal) {
  console_->Mirror(SampleScreen());
  Terminal terminal;
  terminal.Feed(Sent());
  EXPECT_TRUE(terminal.altScreen);

  console_->Release();
  EXPECT_TRUE(SameMode(pty_.Mode(), before_));
  EXPECT_EQ(console_->WaitHandle(), -1);
  // What a program run meanwhile writes shows in plain colours.
  ASSERT_EQ(write(pty_.slave, "x", 1), 1);
  terminal.Feed(Sent());
  EXPECT_FALSE(terminal.altScreen);
  EXPECT_TRUE(terminal.cursorVisible);
  const VTermPos at = terminal.Cursor();
  // Writing the x moved the cursor one column on, so the letter is just left of it.
  const Terminal::Shown typed = terminal.At(at.col - 1, at.row);
  EXPECT_EQ(typed.ch, U'x');
  EXPECT_EQ(typed.fg, -1);
  EXPECT_EQ(typed.bg, -1);
  EXPECT_FALSE(typed.blink);

  // Taken back, the screen is whole again.
  console_->Resume();
  VideoMemory changed = SampleScreen();
  changed.At(0, 1) = Cell{'R', 0x0F};
  changed.Touch();
  console_->Mirror(changed);
  terminal.Feed(Sent());
  EXPECT_TRUE(terminal.altScreen);
  EXPECT_EQ(terminal.At(0, 1).ch, U'R');
  // This cell is the same as before Release, so it can only reappear if the first Mirror after
  // Resume sends the unchanged cells too.
  EXPECT_EQ(terminal.At(1, 0).ch, U'█');
  EXPECT_EQ(terminal.At(79, 24).ch, U'■');
}

// A terminal with eight colours shows the bright PC colours in bold.
TEST(NcursesConsole, EightColourTerminalShowsBrightAsBold) {
  Pty pty;
  MasterReader reader(pty.master);
  auto console = NcursesConsole::Open(pty.name, "xterm");
  ASSERT_TRUE(console);
  console->Mirror(SampleScreen());
  Terminal terminal;
  terminal.Feed(reader.Sync(pty.slave));
  const Terminal::Shown yellow = terminal.At(1, 0);
  // Foreground 14 is palette index 3 plus bold here, where the 256 colour terminal gets index 11.
  EXPECT_EQ(yellow.fg, 3);
  EXPECT_EQ(yellow.bg, 4);
  EXPECT_TRUE(yellow.bold);
  const Terminal::Shown cyan = terminal.At(3, 0);
  EXPECT_EQ(cyan.fg, 6);
  EXPECT_FALSE(cyan.bold);
}

TEST(NcursesConsole, SmallTerminalShowsWhatFitsAndFollowsResize) {
  Pty pty(40, 10);
  MasterReader reader(pty.master);
  auto console = NcursesConsole::Open(pty.name, kTerminalType);
  ASSERT_TRUE(console);
  VideoMemory screen = SampleScreen();
  screen.At(39, 9) = Cell{'E', 0x07};
  // Lies outside the 40 by 10 terminal; the cursor is expected on the last visible cell, 39,9,
  // until the terminal grows.
  screen.SetCursor(60, 20);
  console->Mirror(screen);
  Terminal terminal(40, 10);
  terminal.Feed(reader.Sync(pty.slave));
  EXPECT_EQ(terminal.At(39, 9).ch, U'E');
  EXPECT_EQ(terminal.At(1, 0).ch, U'█');
  EXPECT_EQ(terminal.Cursor().col, 39);
  EXPECT_EQ(terminal.Cursor().row, 9);

  winsize full{};
  full.ws_col = 80;
  full.ws_row = 25;
  // Changes the size the slave reports. The emulator knows nothing of the pty and has to be
  // resized separately.
  ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &full), 0);
  terminal.Resize(80, 25);
  console->Mirror(screen);  // unchanged screen, but a bigger terminal
  terminal.Feed(reader.Sync(pty.slave));
  EXPECT_EQ(terminal.At(79, 24).ch, U'■');
  EXPECT_EQ(terminal.At(40, 12).ch, U'ß');
  EXPECT_EQ(terminal.Cursor().col, 59);
  EXPECT_EQ(terminal.Cursor().row, 19);
}
#endif  // HAVE_VTERM

TEST_F(NcursesConsoleTest, KeysArriveDecoded) {
  ASSERT_GE(console_->WaitHandle(), 0);
  // Ctrl-C arrives as a key: the terminal is raw, not a signal source.
  pty_.Type("\033[Ax\003\303\251\033[1;3P\033j");
  // Extended keys come as a zero and a scan code: Up is 0 0x48, Alt-F1 is 0 0x68 and Alt-J is 0
  // 0x24. The two UTF-8 bytes of é become the one CP437 byte 0x82. The length is given because the
  // zeros would end a plain C string.
  EXPECT_EQ(ReadKeys(*console_, 9), std::string("\0\x48x\x03\x82\0\x68\0\x24", 9));
}

TEST_F(NcursesConsoleTest, LoneEscArrivesAfterItsTimeout) {
  pty_.Type("\033");
  // Esc may be the start of a longer sequence, so it is held back until no more bytes have
  // followed for the timeout.
  EXPECT_EQ(ReadKeys(*console_, 1), "\033");
}

// Until the terminal's bytes are there to read, or a second has passed.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 1000) == 1;
}

TEST_F(NcursesConsoleTest, TellsAWaitWhatTheDescriptorCannotShow) {
  pty_.Type("ab");
  ASSERT_TRUE(Readable(console_->WaitHandle()));
  ASSERT_TRUE(console_->KeyWaiting());
  EXPECT_EQ(console_->ReadKey(), 'a');
  // The b was read with the a: due now, though the descriptor is quiet.
  pollfd p{console_->WaitHandle(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  EXPECT_EQ(console_->KeyDueInMs(), 0);
  EXPECT_EQ(console_->ReadKey(), 'b');
  EXPECT_EQ(console_->KeyDueInMs(), -1);

  pty_.Type("\033");
  ASSERT_TRUE(Readable(console_->WaitHandle()));
  // This call takes the Esc off the descriptor but cannot yet call it a key, so from here only
  // KeyDueInMs tells a waiting caller when to come back.
  EXPECT_FALSE(console_->KeyWaiting());
  const int64_t due = console_->KeyDueInMs();
  EXPECT_GE(due, 0);
  EXPECT_LE(due, KeyDecoder::kEscTimeoutMs);
  EXPECT_EQ(ReadKeys(*console_, 1), "\033");
}

TEST_F(NcursesConsoleTest, NoKeysWhileReleased) {
  console_->Release();
  // Not read while released, the key stays queued in the terminal, and Resume must not throw it
  // away when it changes the mode.
  pty_.Type("q");
  EXPECT_FALSE(console_->KeyWaiting());
  console_->Resume();
  EXPECT_EQ(ReadKeys(*console_, 1), "q");
}

TEST_F(NcursesConsoleTest, DestructorRestoresMode) {
  // Shows that the console had really changed the mode, without which the check after the reset
  // would prove nothing.
  EXPECT_FALSE(SameMode(pty_.Mode(), before_));
  console_.reset();
  EXPECT_TRUE(SameMode(pty_.Mode(), before_));
}

// No reader thread here: it would keep the master open while it polls.
TEST(NcursesConsole, HungUpTerminalStopsWaking) {
  Pty pty;
  auto console = NcursesConsole::Open(pty.name, kTerminalType);
  ASSERT_TRUE(console);
  close(pty.master);
  pty.master = open("/dev/null", O_RDONLY);  // keeps the destructor's close harmless
  // Called for its effect: reading is how the console finds the hangup. A hung up descriptor stays
  // ready in poll, so a caller still waiting on it would spin; -1 prevents that.
  console->KeyWaiting();
  EXPECT_EQ(console->WaitHandle(), -1);
  EXPECT_FALSE(console->Present());
}

TEST(NcursesConsole, OpenFailuresAreNamed) {
  Pty pty;
  struct {
    const char* name;
    std::string path;
    std::string type;
    ConsoleOpenError error;
  } const cases[] = {
      {"Missing", "/nonexistent/tty", kTerminalType, ConsoleOpenError::kCannotOpen},
      {"NotATerminal", "/dev/null", kTerminalType, ConsoleOpenError::kNotATerminal},
      {"UnknownType", pty.name, "no-such-terminal-type", ConsoleOpenError::kUnknownTerminalType},
  };
  for (const auto& c : cases) {
    // Set anew for each case so that an error left from the one before cannot pass for this one.
    ConsoleOpenError error = ConsoleOpenError::kNone;
    EXPECT_EQ(NcursesConsole::Open(c.path, c.type, &error), nullptr) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  EXPECT_TRUE(SameMode(pty.Mode(), Pty().Mode())) << "a failed open leaves the mode alone";
}

// The ways a program ends without the destructor: the terminal is still put
// back. Each runs in a child process that opens the console and then ends.
TEST(NcursesConsole, FatalEndsRestoreTerminal) {
  struct {
    const char* name;
    void (*end)();
    int signal;  // 0: a normal exit
  } const cases[] = {
      {"Abort", [] { abort(); }, SIGABRT},
      {"Segfault", [] { raise(SIGSEGV); }, SIGSEGV},
      {"ExitWithoutDestructor", [] { exit(0); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = pty.Mode();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The crashes are intended, so no core files are wanted from them.
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      // The default action for a segfault, as a door started by a shell has
      // it; the sanitizer build puts its own reporter there.
      signal(SIGSEGV, SIG_DFL);
      auto console = NcursesConsole::Open(pty.name, kTerminalType);
      // 99 means the console did not open and 98, below, that the ending returned. No case expects
      // either, and _exit keeps the child from running the test program's own exit handlers.
      if (!console) _exit(99);
      console->Mirror(SampleScreen());
      console.release();  // never destroyed
      c.end();
      _exit(98);
    }
    std::string sent;
    // The parent has to read while the child runs: a child blocked on a full pty would never reach
    // its end. Each call reads until nothing has come for waitMs.
    auto drain = [&](int waitMs) {
      char buffer[4096];
      pollfd p{pty.master, POLLIN, 0};
      while (poll(&p, 1, waitMs) > 0) {
        const ssize_t n = read(pty.master, buffer, sizeof buffer);
        if (n <= 0) break;
        sent.append(buffer, static_cast<std::size_t>(n));
      }
    };
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      drain(10);
      if (waitpid(child, &status, WNOHANG) == child) break;
    }
    // What the child wrote just before it ended may still wait in the pty.
    drain(0);
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The parent's own slave descriptor keeps the pty alive after the child, so the mode seen is
    // the one the child left.
    EXPECT_TRUE(SameMode(pty.Mode(), before));
    // Colours reset and cursor shown, as one unbroken sequence.
    EXPECT_NE(sent.rfind("\033[0m\033[?25h"), std::string::npos);
    EXPECT_NE(sent.rfind("\033[?1049l"), std::string::npos) << "left the alternate screen";
  }
}

TEST(ConsoleFactory, ChoosesTheTerminal) {
  Pty pty;
  // What it gathers is not looked at; it keeps the pty drained while consoles open and close on
  // it.
  MasterReader reader(pty.master);
  struct {
    const char* name;
    std::map<std::string, std::string, std::less<>> env;
    bool callerOnStdio;
    bool present;
  } const cases[] = {
      {"NoneMeansNone", {{"MOKI_CONSOLE", "none"}}, false, false},
      {"NamedDevice", {{"MOKI_CONSOLE", pty.name}, {"TERM", kTerminalType}}, false, true},
      {"NamedDeviceWithCallerOnStdio",
       {{"MOKI_CONSOLE", pty.name}, {"TERM", kTerminalType}},
       true,
       true},
      {"NamedDeviceWithoutTerm", {{"MOKI_CONSOLE", pty.name}}, false, true},
      {"MissingDeviceRunsHeadless", {{"MOKI_CONSOLE", "/nonexistent/tty"}}, false, false},
      {"NotATerminalRunsHeadless", {{"MOKI_CONSOLE", "/dev/null"}}, false, false},
      {"UnknownTypeRunsHeadless",
       {{"MOKI_CONSOLE", pty.name}, {"TERM", "no-such-terminal-type"}},
       false,
       false},
      {"CallerOnStdioNeverDefaults", {}, true, false},
  };
  for (const auto& c : cases) {
    MapEnvironment env;
    env.values = c.env;
    auto console = OpenSysopConsole(env, c.callerOnStdio);
    // A headless result is still an object, with Present() false, so callers need no null check.
    ASSERT_TRUE(console) << c.name;
    EXPECT_EQ(console->Present(), c.present) << c.name;
  }
}

// A console that is not drawn says why, and the caller's own terminal is
// never taken for the sysop's.
TEST(ConsoleFactory, TellsWhyTheDoorRunsHeadless) {
  Pty pty;
  MasterReader reader(pty.master);
  const std::string headless = "; the door runs without a local screen\r\n";
  // The same device by another name is the same terminal.
  platform_tests::ScratchDir dir;
  // Comparing path names would miss this link, so the factory has to recognise the device behind
  // it.
  const std::string alias = dir / "console";
  ASSERT_EQ(symlink(pty.name.c_str(), alias.c_str()), 0);
  struct {
    const char* name;
    std::map<std::string, std::string, std::less<>> env;
    // The whole text, compared exactly, so an extra or second notice fails as well. The leading
    // \xfe is the CP437 square.
    std::string notice;
  } const cases[] = {
      {"MissingDevice",
       {{"MOKI_CONSOLE", "/nonexistent/tty"}},
       "\xfe MOKI_CONSOLE=/nonexistent/tty: cannot open the terminal" + headless},
      {"NotATerminal",
       {{"MOKI_CONSOLE", "/dev/null"}},
       "\xfe MOKI_CONSOLE=/dev/null: not a terminal" + headless},
      {"TermCannotDraw",
       {{"MOKI_CONSOLE", pty.name}, {"TERM", "no-such-terminal-type"}},
       "\xfe MOKI_CONSOLE=" + pty.name +
           ": TERM=no-such-terminal-type is a terminal type that cannot be drawn on" + headless},
      {"CallersOwnLine",
       {{"MOKI_CONSOLE", pty.name}, {"MOKI_COM2", pty.name}, {"TERM", kTerminalType}},
       "\xfe MOKI_CONSOLE=" + pty.name + " is the caller's own terminal and is not used" +
           headless},
      {"CallersOwnLineByMokiLine",
       {{"MOKI_CONSOLE", pty.name}, {"MOKI_LINE", pty.name}, {"TERM", kTerminalType}},
       "\xfe MOKI_CONSOLE=" + pty.name + " is the caller's own terminal and is not used" +
           headless},
      {"CallersOwnLineByAnotherName",
       {{"MOKI_CONSOLE", alias}, {"MOKI_COM1", pty.name}, {"TERM", kTerminalType}},
       "\xfe MOKI_CONSOLE=" + alias + " is the caller's own terminal and is not used" + headless},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapEnvironment env;
    env.values = c.env;
    testing::RecordingNotices notices;
    // The caller is not on stdio here, so the refusals of the caller's line rest on the
    // environment alone.
    auto console = OpenSysopConsole(env, false, &notices);
    EXPECT_FALSE(console->Present());
    EXPECT_EQ(notices.text, c.notice);
  }
}

}  // namespace
}  // namespace moki
