// <moki/testing.h>: testing a door end to end, as a caller and a sysop
// would use it. Works with GoogleTest or any other framework: nothing here
// asserts; waits answer false when their deadline passes.
//
//   moki::testing::TestNode node;                      // a throw-away node
//   moki::testing::DoorRun door(node, "./hello");      // caller on a socket
//   ASSERT_TRUE(door.WaitFor("Hello, Demo!"));
//   door.Type("blue\r");
//   ASSERT_TRUE(door.WaitFor("blue it is."));
//   door.Type(" ");
//   EXPECT_EQ(door.Wait(), 0);                         // the exit code
//   EXPECT_EQ(node.Record().timeLeft, 60);             // EXITINFO.BBS
//   EXPECT_NE(node.Log().find("Hello door"), std::string::npos);
//
// Link with moki::testing (CMake) or `pkg-config --libs moki-testing`.
//
// Unlike libmoki, whose interface is C, this library's is C++: it is linked
// into test programs, which are built with the same compiler and standard
// library as it (the current libstdc++ string ABI). The door under test runs
// as its own program, so a door built with any setting is tested with it.
// Its structs grow only at their end, so a test that brace-initialises
// RunOptions or NodeOptions keeps building.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "moki/export.h"

namespace moki::testing {

using namespace std::chrono_literals;

// The BBS that started the door, by the files it leaves: RemoteAccess's
// Config.RA and EXITINFO.BBS, or the drop file of another BBS alone (the
// door must then call AddDropFileTypes before StartSession); the last
// four are the drop files exactly as those BBSes write them: Envy's four
// lower-case files, ENiGMA½'s DOOR32.SYS with no socket, Synchronet's
// DOOR32.SYS of its socket mode (socket 16) and of its standard I/O mode.
enum class Bbs {
  kRemoteAccess,
  kDoor32Sys,
  kDoorSys,
  kDorInfo,
  kEnvy,
  kEnigma,
  kSynchronet,
  kSynchronetStdio
};
enum class Terminal { kPlain, kAnsi, kAvatar };

// The choices of make-demo-node.
struct NodeOptions {
  Bbs bbs = Bbs::kRemoteAccess;
  Terminal terminal = Terminal::kAnsi;
  std::string userName = "Demo Caller";
  uint16_t timeLeft = 60;   // minutes
  uint16_t security = 100;  // level
  uint16_t screenLength = 24;
  // A .RAL prompt file for the caller's language; empty: a small one of
  // the kit's own (the More prompt in yellow, every other prompt built in).
  std::string languageFile = {};
  // False: a local caller (baud rate 0), who types at the sysop's console.
  bool remoteCaller = true;
  // RemoteAccess's paging hours, HH:MM, the same every weekday (Config.RA);
  // empty: never set, paging at any time.
  std::string pageStart = {}, pageEnd = {};
  // A RemoteAccess node's PageStat.RA: 1 by the hours, 2 off, 3 on; 0: no
  // file (by the hours).
  uint8_t pageStatus = 0;
};

// Fields of the session record as the door wrote it back.
struct SessionRecord {
  std::string userName;
  uint16_t baudRate = 0;
  uint16_t security = 0;
  uint16_t timeLeft = 0;  // minutes
  uint8_t statusPage = 0;
  bool wantsChat = false;
  std::string bytes;  // the whole record, empty when there is none
};

class TestSystem;

// A node directory in the system's temporary directory, removed with the
// object.
class MOKI_API TestNode {
 public:
  explicit TestNode(const NodeOptions& options = {});
  // Node `number` (1 to 255) of a RemoteAccess system shared with other
  // nodes: its caller on line in the system's USERON.BBS, its log the
  // system's RA<number>.LOG. Throws std::invalid_argument for a number out
  // of range or taken, and for a caller whose name another node's has (the
  // BBS tells its callers apart by name).
  TestNode(TestSystem& system, int number, const NodeOptions& options = {});
  ~TestNode();
  TestNode(const TestNode&) = delete;
  TestNode& operator=(const TestNode&) = delete;

  const NodeOptions& Options() const { return options_; }
  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;
  void WriteFile(std::string_view name, std::string_view content) const;
  // The file's bytes, empty when it is not there.
  std::string ReadFile(std::string_view name) const;
  // The log the door writes: a RemoteAccess node's RA1.LOG (RA<n>.LOG of
  // a node of a TestSystem), else the log moki.ini names, else MOKI.LOG.
  std::string Log() const;
  // EXITINFO.BBS as it is now.
  SessionRecord Record() const;
  // The node's number (1 for a node of its own) and the system directory
  // it shares (empty for a node of its own).
  int Number() const { return number_; }
  const std::string& SystemPath() const { return systemPath_; }

 private:
  NodeOptions options_;
  std::string path_;
  std::string systemPath_;
  int number_ = 1;
  TestSystem* system_ = nullptr;
};

// A RemoteAccess system directory for several nodes at once (Config.RA,
// the language files, USERON.BBS), removed with the object; its nodes are
// TestNodes made on it, each in a directory of its own beneath it. Doors
// run on two of its nodes see each other's who's-online entries, node
// messages (NODE<n>.RA) and every file of the system directory.
class MOKI_API TestSystem {
 public:
  TestSystem();
  ~TestSystem();  // make its nodes go first
  TestSystem(const TestSystem&) = delete;
  TestSystem& operator=(const TestSystem&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;
  void WriteFile(std::string_view name, std::string_view content) const;
  std::string ReadFile(std::string_view name) const;
  // Who is on line `node` by USERON.BBS (empty: no one), and what the
  // door there says the caller does (UserDoes.<node>; empty when none).
  std::string WhoIsOn(int node) const;
  std::string UserDoes(int node) const;

 private:
  friend class TestNode;
  std::string path_;
  std::map<int, std::string> nodes_;  // number: the caller's name
};

// Keys as a terminal sends them: Alt with a letter, F1 to F10, arrows.
MOKI_API std::string Alt(char letter);
MOKI_API std::string F(int number);
MOKI_API std::string Up();
MOKI_API std::string Down();

// One cell of a screen: its character (UTF-8) and colours as ANSI numbers
// (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white;
// 8 to 15 their bright forms), and the same colours as the PC numbers a
// door writes (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 grey; 8 to 15 their bright forms: 14 yellow, 15 white).
struct Cell {
  std::string text;
  int foreground = 7;
  int background = 0;
  bool blink = false;
  int pcForeground = 7;
  int pcBackground = 0;
};

// The PC colour number (0 to 15) of an ANSI one, and back: red and blue
// change places, as do yellow (brown) and cyan.
constexpr int PcColour(int ansiColour) {
  constexpr int kSwap[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return ansiColour < 0 || ansiColour > 15 ? ansiColour : kSwap[ansiColour & 7] | (ansiColour & 8);
}
constexpr int AnsiColour(int pcColour) {
  return PcColour(pcColour);
}

struct RunOptions {
  std::vector<std::string> arguments = {};  // after the program's name
  // The sysop's console on a pseudo-terminal of 80 by 25 (else none).
  bool sysopConsole = false;
  // Added to the door's; with MOKI_CHARSET=utf8 the caller's terminal
  // speaks UTF-8 (Row, CellAt and WaitFor read it so; Received is its bytes),
  // otherwise CP437. It answers a cursor-position request as such a
  // terminal does, so a door left to ask (auto) finds CP437 at once.
  std::map<std::string, std::string> environment = {};
  // The door runs on a clock the test moves (DoorRun::Advance): its time
  // stands still until then, starting at startTime (now when left empty).
  bool testClock = false;
  std::chrono::system_clock::time_point startTime = {};
  // The door's monitor socket, as a sysop's door has it, in a directory of
  // the run's own, for a MonitorWatch (else none).
  bool monitor = false;
};

// A moment of local time, for RunOptions::startTime.
MOKI_API std::chrono::system_clock::time_point LocalTimeAt(int year, int month, int day, int hour,
                                                           int minute, int second = 0);

// The door program started in the node, its caller connected on a socket
// (MOKI_COM1=listen:...), the sysop's console on a pty when asked, and the
// monitor on as a sysop runs it (its socket in the node's .monitor).
class MOKI_API DoorRun {
 public:
  DoorRun(const TestNode& node, const std::string& program, const RunOptions& options = {});
  ~DoorRun();  // a door still running is killed
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  // True when the caller got through (or the node has a local caller).
  bool Connected() const;
  // Keys of the caller and of the sysop.
  void Type(std::string_view keys);
  void SysopTypes(std::string_view keys);
  // The caller hangs up.
  void HangUp();

  // Lets the door's time (RunOptions::testClock) run on by `time`: true
  // once everything due by then has happened and the door waits for input
  // or for more time, with what it sent by then on the screens. False, with
  // Failure() saying why, on a door not on the test clock, one that ended,
  // or one still busy at the deadline (real time).
  bool Advance(std::chrono::milliseconds time, std::chrono::milliseconds deadline = 20s);

  // Waits until `text` is on the caller's screen (or in what it received).
  bool WaitFor(std::string_view text, std::chrono::milliseconds deadline = 20s);
  // Waits until row `row` (1 to 25) of the caller's screen holds `text`.
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds deadline = 20s);
  // The same two on the sysop's local screen.
  bool WaitForSysop(std::string_view text, std::chrono::milliseconds deadline = 20s);
  bool WaitForSysopRow(int row, std::string_view text, std::chrono::milliseconds deadline = 20s);
  // Waits until the caller's cell (row 1 to 25, column 1 to 80) has the
  // PC colours given (0 to 15; a background of -1 is any).
  bool WaitForColour(int row, int column, int pcForeground, int pcBackground = -1,
                     std::chrono::milliseconds deadline = 20s);
  // The sysop's status line: rows 24 and 25 of the local screen.
  std::string StatusRow(int line) const { return SysopRow(23 + line); }
  // The door's monitor socket (RunOptions::monitor), empty when it has none.
  std::string MonitorSocket() const;
  // Why the last wait or Advance answered false: a row out of range, the
  // door's end with its exit status and its last screen, a deadline.
  std::string Failure() const;

  // The caller's 80 by 25 screen: a row without trailing blanks, a cell.
  std::string Row(int row) const;
  Cell CellAt(int row, int column) const;
  // Every byte the caller received, telnet commands taken out.
  std::string Received() const;
  // The sysop's local screen.
  std::string SysopRow(int row) const;

  // Waits for the door to end: its exit code, or -1 when it had to be
  // killed at the deadline or died of a signal. A door on the test clock
  // has its time run on freely from here, as it needs it to end.
  int Wait(std::chrono::milliseconds deadline = 30s);
  // What the door wrote on its standard error.
  std::string Stderr() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Watches a door through its monitor socket as moki-monitor does: the
// door's local screen (the status line with it) and the sysop's keys sent
// from here. Made once the door shows something, when its socket is there.
class MOKI_API MonitorWatch {
 public:
  // Steer: keys are taken (else the watch is read-only).
  explicit MonitorWatch(const DoorRun& door, bool steer = true);
  ~MonitorWatch();
  MonitorWatch(const MonitorWatch&) = delete;
  MonitorWatch& operator=(const MonitorWatch&) = delete;

  // False, with Failure() saying why, when the door could not be reached.
  bool Connected() const;
  // The door's local screen as the watch has it: a row (1 to 25) without
  // trailing blanks.
  std::string Row(int row) const;
  bool WaitForRow(int row, std::string_view text, std::chrono::milliseconds deadline = 20s);
  // Keys in the PC's key stream: a character, or 0 and a scan code
  // (std::string("\0#", 2) is Alt-H).
  bool SendKeys(std::string_view keys);
  std::string Failure() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace moki::testing
