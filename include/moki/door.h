// <moki/door.h>: what a door program sees of the MOKI door runtime.
//
// A door is a program a BBS starts for one caller. The runtime finds the
// BBS and reads its files, opens the caller's line, sends everything the
// door writes to the caller (plain, ANSI or AVATAR) and to the sysop's
// local screen, keeps the caller's time, watches the carrier and the
// keyboard, runs the sysop's hot keys and hands the call back at the end.
// The door drives all of this through one handle, moki::Door:
//
//   int main(int argc, char** argv) {
//     static const moki::DoorInfo info{"hello", "1.0", ""};
//     return moki::RunDoor(info, argc, argv, [](moki::Door& door) {
//       door.StartSession();
//       door.WriteLine("Hello, \x06" "A!");  // ^F A: the caller's name
//       door.GetKey();
//     });
//   }
//
// Text is bytes of code page 437, as the BBS's files hold it; embedded
// codes in what a door writes (the grave codes, ^F and ^K facts, ^L and the
// rest) act on the way out. Strings the runtime hands back are at most 255
// bytes, the BBS's own limit.
//
// The life cycle
// --------------
// RunDoor answers --help and --version, builds the real platform (clock,
// sysop console, files, the caller's line), and calls the body with a Door.
// The body calls StartSession first; before it, writes, keys and delays act
// on the plain local console only, and the services that need a session
// (see each) do nothing. The body's return is a normal end (exit code 0).
//
// How a door ends, and what still runs
// ------------------------------------
// The runtime may end the door from inside any call that writes, reads a
// key or waits: the caller hangs up, the time is used up, the sysop presses
// Alt-H, Alt-Q or Alt-L, the keyboard stays idle too long, an end signal
// arrives, or a file the runtime needs fails. Halt and RunError end it the
// same way from the door's side. The call then does not return: the end
// unwinds the body's stack like an exception (it is not a std::exception,
// so `catch (const std::exception&)` never sees it; a `catch (...)` must
// rethrow it). In this order:
//   1. destructors of the body's objects run, innermost first; while the
//      end unwinds, every call of this handle that writes, reads or waits
//      returns at once doing nothing (GetKey answers 0), so a destructor
//      may call them safely but they reach no one;
//   2. the exit handler runs exactly once: the status line is taken off,
//      a run-time error is logged, pending output is drained to the
//      caller, the line is released, the session record is written back
//      (EXITINFO.BBS, or the detected BbsTypes entry's writeBack, the only
//      door procedure that runs here), the who's-online text is removed;
//      no other hook (hot keys, TimeHook, InactivityHook) runs any more;
//   3. RunDoor returns the exit code; objects of main outside the body
//      are destroyed after it, when the session is over.
// A std::exception thrown out of the body by the door ends the program the
// same way, as run-time error 217: its text is logged ("Door stopped by an
// exception: ...") and told to the sysop, and the session is written back.
//
// One thread, and what may re-enter
// ---------------------------------
// The runtime has no thread or timer of its own: everything happens inside
// the door's calls. Every write polls, and every poll may run a hot key
// (the sysop's Alt-J shell, a door's own slot), the TimeHook or the
// InactivityHook, which may write and poll in turn: a hook runs inside
// whatever call of the door was under way. A second hot key never starts
// while one runs. Call the handle from the door's own thread only.
// Inside hooks, the handle limits itself:
//   - RunExternal is refused (nothing runs, the sysop is told) inside the
//     TimeHook, InactivityHook, ExternalRunHook and CharSentHook: those run
//     in the middle of the clock's accounting, of a program run or of a
//     send. From a hot key it runs, as the runtime's own macros do.
//   - Inside the CharSentHook, which runs for every character on its way
//     to the caller, writes, keys and waits do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moki/export.h"

namespace moki {

// The runtime's own name, as the who's-online text shows it.
inline constexpr std::string_view kRuntimeName = "MOKI v3.00";

// Where a door's run-time error happened, shown as MMMM:LLLL in the BBS's
// log: a number the door gives each source file, and a line.
struct ErrorAddress {
  uint16_t module = 0;
  uint16_t line = 0;
};
// The address of the line it stands on, in the given module.
#define MOKI_ERROR_ADDRESS(module) (::moki::ErrorAddress{(module), static_cast<uint16_t>(__LINE__)})

class Door;

// What --help and --version print: "NAME VERSION (MOKI v3.00)" for the
// version; for help the door's usage text, or when empty a usage line of
// its own ("Usage: NAME [DROPFILE]"). `--check [DROPFILE]` is a dry run of
// the call: it finds the BBS, reads every file the call would read, looks
// at the caller's line setting without taking a caller, prints what it
// found with a fix for each problem, and answers 0 or 1, writing nothing.
// It takes a drop file as a door that calls AddDropFileTypes does.
struct DoorInfo {
  std::string_view name;
  std::string_view version;
  std::string_view usage;
  // The paths of the door's own files, for `--check`: RunDoor's dry run reads
  // each as the call would and says which are missing. Null: none to check.
  std::vector<std::string> (*doorFiles)(Door& door) = nullptr;
};

// A moment of local time.
struct TimeOfDay {
  int year = 1980, month = 1, day = 1;
  int weekday = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What the session record says of the call, read when asked.
struct SessionFacts {
  std::string userName;  // the caller's name
  std::string handle;    // the caller's alias
  std::string location;
  uint16_t security = 0;
  uint16_t timeLeft = 0;  // minutes
  uint16_t baudRate = 0;  // 0: the caller sits at the local keyboard
  uint16_t screenLength = 24;
  uint16_t nodeNumber = 1;
  bool localMode = false;     // LocalMode
  bool ansiCaller = false;    // AnsiCaller
  bool avatarCaller = false;  // AvatarCaller
};

// The kit options: settings with built-in defaults that a door may change
// and the runtime never does (except where noted).
struct KitOptions {
  bool showLanguageWarnings = true;  // ShowLanguageWarnings: tell the sysop of language fallbacks
  bool usePromptColours = true;      // UsePromptColours: a prompt's stored colour goes with it
  std::string defaultPromptFile = "ENGLISH.RAL";  // DefaultPromptFile
  std::string displayStopKeysDefault = "sS";      // DisplayStopKeysDefault, for a code's display
  bool displayPagingDefault = true;               // DisplayPagingDefault
  bool forceClear = true;                         // ForceClear: ClearScreen clears for every caller
  bool graveCodesEnabled = true;                  // GraveCodesEnabled: the runtime's own codes act
  bool controlCodesEnabled = true;  // ControlCodesEnabled: the BBS's control codes act
  bool remoteMuted = false;  // RemoteMuted: nothing goes to the caller (StartSession clears it)
  bool statusLineFrozen =
      false;  // StatusLineFrozen: F-keys leave the status line (StartSession clears it)
  bool idleWatchOn = true;  // IdleWatchOn: the inactivity watch counts
  std::string pauseKeys;    // PauseKeys: a caller key in it pauses output until the next key
};

// A table entry of BbsTypes: a further kind of BBS the door supports
// besides RemoteAccess. detect answers true when its BBS started the door
// (its drop files then read); writeBack hands the call back at the end.
struct BbsTypeEntry {
  std::function<bool()> detect;
  std::function<void()> writeBack;
  std::string name;  // up to 16 characters
  // False for a BBS that keeps no Language.Ra: the built-in prompts are then
  // meant, not a fallback worth a warning.
  bool languageFiles = true;
};

// A text file of the door's own, read line by line (CR LF, LF or CR; a
// Ctrl-Z ends it; lines cut to 255 bytes).
class MOKI_API TextFile {
 public:
  TextFile(TextFile&&) noexcept;
  TextFile& operator=(TextFile&&) noexcept;
  ~TextFile();

  // The next line without its line end into *line; false at the end. A
  // read error ends the program as a run-time error at `at`.
  bool ReadLine(std::string* line, ErrorAddress at);

 private:
  friend class Door;
  struct Impl;
  explicit TextFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Scan codes of the sysop's keys that a door may give a hot key of its own
// (the runtime fills Alt-Q, O, S, G, H, J, L, N, Up, Down and Alt-F1..F10).
namespace scan {
inline constexpr uint8_t kAltC = 46, kAltD = 32, kAltE = 18, kAltK = 37, kAltT = 20, kAltU = 22;
}

class MOKI_API Door {
 public:
  using HotKeyProc = std::function<void()>;
  using TimeHookProc = std::function<void(uint16_t minutesLeft)>;
  using InactivityHookProc = std::function<bool(uint16_t idleMinutes)>;  // true: disconnect
  using ExternalRunHookProc =
      std::function<void(const std::string& program, const std::string& parameters)>;
  using CharSentHookProc = std::function<void(char ch)>;

  // What ShowDisplayFile answers besides the key that stopped a display.
  static constexpr uint8_t kDisplaySentToEnd = 0;
  static constexpr uint8_t kDisplayNotFound = 1;
  static constexpr uint8_t kDisplayAnsweredNo = 2;

  Door(Door&&) noexcept;
  Door& operator=(Door&&) noexcept;
  ~Door();

  // --- Life cycle ----------------------------------------------------------

  // Takes the call over from the BBS: finds it, reads its files and the
  // drop files, opens the caller's line and clears both screens. The first
  // call of a door; a second one does nothing. Ends the program when no
  // usable BBS is found or the line cannot be opened.
  void StartSession();
  // True once StartSession has passed BBS detection (RuntimeStarted).
  bool SessionStarted() const;
  // The drop file the BBS named on the command line, or empty.
  const std::string& DropFileArgument() const;
  // Adds DOOR32.SYS, DOOR.SYS and DORINFO1.DEF to BbsTypes, read from
  // dropFile or, when empty, from the node directory. Before StartSession.
  void AddDropFileTypes(std::string_view dropFile);
  // Ends the program with an exit code for the BBS.
  [[noreturn]] void Halt(int exitCode);
  // Ends the program as run-time error `code` (2 = file not found ...):
  // logged with its address, the exit code is `code`; detail is for the
  // sysop.
  [[noreturn]] void RunError(int code, ErrorAddress at, std::string detail = {});

  // --- The output channel --------------------------------------------------

  // Writes to the caller and the local screen; embedded codes act. Each
  // write polls input once, so a door that only writes stays alive.
  void Write(std::string_view text);
  // The same with CR LF after it.
  void WriteLine(std::string_view text = {});
  // One line typed at either end, echoed to both, without its line end; at
  // most 126 bytes, further keys are ignored.
  std::string ReadLine();

  // --- Terminal commands: both screens, in the caller's emulation --------

  void SetForeground(uint8_t colour);  // 0-15; 16 and above blink
  void SetBackground(uint8_t colour);  // 0-7
  void LowIntensity();
  void HighIntensity();
  void MoveCursor(uint8_t column, uint8_t row);  // 1-based, 80 by 25
  void ClearScreen();                            // also shows waiting node messages
  void ClearToEol();
  void SendRepeated(char ch, uint8_t count);

  // --- Keys and waits ------------------------------------------------------

  // Does the background work once; true when a key is waiting.
  bool PollInput();
  // Waits for a key from either end. An extended key comes as 0, then its
  // scan code.
  char GetKey();
  // True when the key GetKey answered last came from the sysop's keyboard.
  bool LastKeyLocal() const;
  // Waits, keeping the session alive: the time charged, hot keys answered.
  void DoorDelay(uint16_t milliseconds);

  // --- Services of the BBS -------------------------------------------------

  // Prompt `number` of the caller's language (a built-in default when the
  // prompt file lacks it; empty when there is none).
  std::string GetPrompt(uint16_t number) const;
  // ChatEnterText (prompt 69) and ChatLeaveText (71), fetched at session
  // start, for a door that offers a sysop chat.
  const std::string& ChatEnterText() const;
  const std::string& ChatLeaveText() const;
  // Shows display file `name` (no extension: the form for the caller's
  // terminal is chosen) from the language's, the program's, the current and
  // the BBS's text directory. Answers kDisplaySentToEnd, kDisplayNotFound,
  // kDisplayAnsweredNo (the More prompt), or the stop key that ended it.
  // kDisplayNotFound before StartSession.
  uint8_t ShowDisplayFile(std::string_view name, std::string_view stopKeys = "sS",
                          bool paging = true);
  // One line in the BBS's system log (nowhere before StartSession).
  void WriteLog(std::string_view text);
  // The who's-online activity text of this node; and its removal.
  void SetUserDoes(std::string_view text);
  void ClearUserDoes();
  // Paging mode for all nodes: 1 by the paging hours, 2 off, 3 on.
  void SetPageStatus(uint8_t mode);
  // Whether the caller may page the sysop now (false before StartSession).
  bool PagingAllowed();
  // Gives the caller security level `security` and its LIMITS.RA time and
  // download limits.
  void LoadLimits(uint16_t security);
  // "X" for each set bit of a flag byte, "-" for a clear one, bit 0 first.
  std::string FlagText(uint8_t flags) const;
  // A date of the session record (MM-DD-YY) in format 1 DD-MM-YY, 2
  // MM-DD-YY, 3 YY-MM-DD or 4 DD-Mmm-YY; 0 is the caller's own choice.
  std::string FormatDate(std::string_view date, uint8_t format = 0) const;
  // Runs a command line (star codes replaced: *C the shell, *M the
  // ExternalRunHook, *H keep the line open ...) with the session handed
  // over and taken back; returns when it ended. Refused before StartSession
  // and inside the hooks named above.
  void RunExternal(std::string_view commandLine);

  // --- The session ---------------------------------------------------------

  SessionFacts Facts() const;
  std::string ProgramDirectory() const;  // ends in a separator
  std::string StartDirectory() const;    // the node directory, ditto
  std::optional<std::string> Environment(std::string_view name) const;
  // Opens a text file of the door's own; one that cannot be opened ends the
  // program as a run-time error at `at` (2 when it is not there).
  TextFile OpenTextFile(std::string_view path, ErrorAddress at);
  // Whether a file or directory is at the path, found as OpenTextFile would
  // find it (a letter's case ignored where no exact match is there).
  bool FileExists(std::string_view path) const;
  TimeOfDay Now() const;
  uint32_t BiosTicks() const;  // 18.2 a second since midnight
  // Text to write as it stands: a grave accent doubled and control bytes
  // dropped, so that what a caller typed shows as typed and acts as no code.
  static std::string Verbatim(std::string_view text);
  // A directory with a separator after it (none after a drive or an
  // empty text; a host path gets "/", a DOS path "\\").
  static std::string AddBackslash(std::string_view path);

  // --- DoorHooks -----------------------------------------------------------
  // Each slot may be read (to call the runtime's default from a door's own)
  // and set at any time; an empty procedure empties the slot.

  HotKeyProc HotKey(uint8_t scanCode) const;  // scan codes 0 to 150
  void SetHotKey(uint8_t scanCode, HotKeyProc proc);
  TimeHookProc TimeHook() const;
  void SetTimeHook(TimeHookProc proc);
  InactivityHookProc InactivityHook() const;
  void SetInactivityHook(InactivityHookProc proc);
  ExternalRunHookProc ExternalRunHook() const;
  void SetExternalRunHook(ExternalRunHookProc proc);
  CharSentHookProc CharSentHook() const;
  void SetCharSentHook(CharSentHookProc proc);

  // --- BbsTypes ------------------------------------------------------------

  // Adds an entry after those there (at most 20); answers its number, or
  // -1 when the table is full. Before StartSession.
  int AddBbsType(BbsTypeEntry entry);
  // The entry that was detected: 0 RemoteAccess.
  int BbsTypeIndex() const;
  std::string BbsTypeName() const;

  // --- Kit options ---------------------------------------------------------

  KitOptions Options() const;
  void SetOptions(const KitOptions& options);

 private:
  friend struct DoorAccess;
  struct Impl;
  explicit Door(std::unique_ptr<Impl> impl);
  bool Inert() const;
  bool RunsInHook() const;
  std::unique_ptr<Impl> impl_;
};

using DoorBody = std::function<void(Door& door)>;

// A door's whole main: answers --help and --version from `info`, takes the
// kit's command line (the drop file or a bare node number, -D, -N, -S,
// --line, --charset, --console, --config; each as settings over the
// environment, see moki(7)), makes the drop file's directory the node
// directory, builds the real platform, runs the body and the exit handler,
// and answers the exit code for main to return: 64 for a command line it
// cannot take, named on standard error.
MOKI_API int RunDoor(const DoorInfo& info, int argc, char** argv, const DoorBody& body);

}  // namespace moki
