// The door handle inside the library: each service of the door API as the
// runtime does it, with the guards for calls out of order and the end kept
// once it has happened. The C interface forwards to it; doors never see it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "moki/door.h"
#include "moki/export.h"

namespace moki {

// A text file of the door's own, read line by line (CR LF, LF or CR; a
// Ctrl-Z ends it; lines cut to 255 bytes).
class TextFileHandle {
 public:
  TextFileHandle(TextFileHandle&&) noexcept;
  TextFileHandle& operator=(TextFileHandle&&) noexcept;
  ~TextFileHandle();

  // The next line without its line end into *line; false at the end. A
  // read error ends the program as a run-time error at `at`.
  bool ReadLine(std::string* line, ErrorAddress at);

 private:
  friend class DoorHandle;
  friend struct DoorAccess;
  struct Impl;
  explicit TextFileHandle(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class DoorHandle {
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

  DoorHandle(DoorHandle&&) noexcept;
  DoorHandle& operator=(DoorHandle&&) noexcept;
  ~DoorHandle();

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
  TextFileHandle OpenTextFile(std::string_view path, ErrorAddress at);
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
  explicit DoorHandle(std::unique_ptr<Impl> impl);
  bool Inert() const;
  bool RunsInHook() const;
  bool RunExternalNow(std::string_view commandLine);
  std::unique_ptr<Impl> impl_;
};

}  // namespace moki
