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
// same way from the door's side. The call then does not return: it throws
// moki::SessionEnded, which unwinds the body's stack (it is not a
// std::exception, so `catch (const std::exception&)` never sees it; catch
// it, or `...`, only to rethrow it). In this order:
//   1. destructors of the body's objects run, innermost first; while the
//      end unwinds, every call of this handle that writes, reads or waits
//      returns at once doing nothing (GetKey answers 0), so a destructor
//      may call them safely but they reach no one; Facts, the directories,
//      WriteLog and the door's own files still answer, to save a score;
//   2. the exit handler runs exactly once: the status line is taken off,
//      a run-time error is logged, pending output is drained to the
//      caller, the line is released, the session record is written back
//      (EXITINFO.BBS, or the detected BbsTypes entry's writeBack, the only
//      door procedure that runs here), the who's-online text is removed;
//      no other hook (hot keys, TimeHook, InactivityHook) runs any more;
//   3. RunDoor returns the exit code; objects of main outside the body
//      are destroyed after it, when the session is over.
// A door that swallows SessionEnded gains nothing: every later call throws
// it again, the body's return still ends the door with it, and a door that
// goes on calling is ended by the runtime after 1000 more calls.
// A std::exception thrown out of the body by the door ends the program the
// same way, as run-time error 217: its text is logged ("Door stopped by an
// exception: ...") and told to the sysop, and the session is written back.
//
// This header is an inline C++ face over the C interface <moki/moki.h>:
// nothing of the C++ standard library crosses into libmoki, so a door built
// with any compiler setting (either libstdc++ string ABI) works with it.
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

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "moki/moki.h"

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
  // DetectTerminal at StartSession for a remote caller the BBS gave as plain.
  bool detectTerminal = false;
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

// The end of the session, thrown by a call of the handle that met it (the
// caller hung up, the time is up, Alt-H, an end signal, Halt, RunError).
// Not a std::exception: catch it only to rethrow it.
struct SessionEnded {};

namespace detail {

// What a call answered: the end is thrown, unless an exception already
// unwinds the door (a destructor's call then does nothing).
inline void Check(moki_status status) {
  if (status == MOKI_ENDED && std::uncaught_exceptions() == 0) throw SessionEnded{};
}

// A text the C interface hands back into a buffer, grown when it is small.
template <typename F>
std::string Text(F&& call) {
  char buffer[MOKI_TEXT_SIZE];
  size_t length = 0;
  moki_status status = call(buffer, sizeof buffer, &length);
  if (status == MOKI_TOO_SMALL) {
    std::string big(length + 1, '\0');
    status = call(big.data(), big.size(), &length);
    Check(status);
    big.resize(status == MOKI_OK ? length : 0);
    return big;
  }
  Check(status);
  return status == MOKI_OK ? std::string(buffer, length) : std::string();
}

inline std::string Z(std::string_view text) {
  return std::string(text);
}

// A door's procedure run by the runtime: what it throws stays on the door's
// side and comes back as a status.
template <typename F>
int Guarded(moki_door* door, F&& call) noexcept {
  try {
    call();
    return MOKI_OK;
  } catch (const SessionEnded&) {
    return MOKI_ENDED;
  } catch (const std::exception& e) {
    moki_fail(door, (std::string("Door stopped by an exception: ") + e.what()).c_str());
  } catch (...) {
    moki_fail(door, "Door stopped by an exception: one of no known type");
  }
  return MOKI_ENDED;
}

template <typename T>
void Release(void* user) {
  delete static_cast<T*>(user);
}

}  // namespace detail

// A text file of the door's own, read line by line (CR LF, LF or CR; a
// Ctrl-Z ends it; lines cut to 255 bytes).
class TextFile {
 public:
  explicit TextFile(moki_text_file* file) : file_(file) {}
  TextFile(TextFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
  TextFile& operator=(TextFile&& other) noexcept {
    std::swap(file_, other.file_);
    return *this;
  }
  ~TextFile() { moki_text_file_close(file_); }

  // The next line without its line end into *line; false at the end. A
  // read error ends the program as a run-time error at `at`.
  bool ReadLine(std::string* line, ErrorAddress at) {
    char buffer[MOKI_TEXT_SIZE];
    size_t length = 0;
    int atEnd = 1;
    const moki_status status = moki_text_file_read_line(file_, buffer, sizeof buffer, &length,
                                                        &atEnd, {at.module, at.line});
    detail::Check(status);
    if (status != MOKI_OK || atEnd) return false;
    line->assign(buffer, length);
    return true;
  }

 private:
  moki_text_file* file_;
};

// Scan codes of the sysop's keys that a door may give a hot key of its own
// (the runtime fills Alt-Q, O, S, G, H, J, L, N, Up, Down and Alt-F1..F10).
namespace scan {
inline constexpr uint8_t kAltC = 46, kAltD = 32, kAltE = 18, kAltK = 37, kAltT = 20, kAltU = 22;
}

// --- Door services: formatting, colours, boxes, shared files, places ------

// The sixteen PC colours; the first eight also as backgrounds.
enum class Colour : uint8_t {
  kBlack = MOKI_BLACK,
  kBlue = MOKI_BLUE,
  kGreen = MOKI_GREEN,
  kCyan = MOKI_CYAN,
  kRed = MOKI_RED,
  kMagenta = MOKI_MAGENTA,
  kBrown = MOKI_BROWN,
  kLightGrey = MOKI_LIGHT_GREY,
  kDarkGrey = MOKI_DARK_GREY,
  kLightBlue = MOKI_LIGHT_BLUE,
  kLightGreen = MOKI_LIGHT_GREEN,
  kLightCyan = MOKI_LIGHT_CYAN,
  kLightRed = MOKI_LIGHT_RED,
  kLightMagenta = MOKI_LIGHT_MAGENTA,
  kYellow = MOKI_YELLOW,
  kWhite = MOKI_WHITE,
};

namespace detail {

inline void FormatOne(std::string& out, std::string_view text, char align, std::size_t width) {
  const std::size_t pad = text.size() < width ? width - text.size() : 0;
  if (align == '>') out.append(pad, ' ');
  out.append(text);
  if (align != '>') out.append(pad, ' ');
}

template <typename T>
std::string FormatText(const T& value) {
  if constexpr (std::is_same_v<T, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_convertible_v<const T&, const char*>) {
    const char* text = value;
    return text != nullptr ? std::string(text) : std::string();
  } else {
    return std::string(std::string_view(value));
  }
}

// Numbers stand right in a field, text left, unless the field says.
template <typename T>
constexpr char DefaultAlign() {
  return std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool> ? '>' : '<';
}

}  // namespace detail

// What Format makes of a bad format text: a brace without its pair, a
// field of an unknown form, more fields than arguments.
struct FormatError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// A small std::format for door text (this kit builds on compilers whose
// library has no <format>): "{}" the next argument, "{:N}" in a field of N
// (numbers right, text left), "{:<N}" left, "{:>N}" right; "{{" and "}}"
// are braces. Arguments: integers, char, bool, anything a string_view takes.
//   moki::Format("{:<20}{:>5}", name, score)
template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
  std::string texts[sizeof...(Args) + 1] = {detail::FormatText(args)...};
  const char aligns[sizeof...(Args) + 1] = {detail::DefaultAlign<Args>()...};
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') {
        out += '}';
        ++i;
        continue;
      }
      throw FormatError("moki::Format: a lone '}'");
    }
    if (c != '{') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    const std::size_t close = format.find('}', i);
    if (close == std::string_view::npos) throw FormatError("moki::Format: a '{' without '}'");
    std::string_view options = format.substr(i + 1, close - i - 1);
    i = close;
    char align = 0;
    std::size_t width = 0;
    if (!options.empty()) {
      if (options[0] != ':') throw FormatError("moki::Format: a field other than {}, {:N}, {:<N}");
      options.remove_prefix(1);
      if (!options.empty() && (options[0] == '<' || options[0] == '>')) {
        align = options[0];
        options.remove_prefix(1);
      }
      if (options.empty() || options.size() > 3)
        throw FormatError("moki::Format: a field without width");
      for (char d : options) {
        if (d < '0' || d > '9') throw FormatError("moki::Format: a width that is no number");
        width = width * 10 + static_cast<std::size_t>(d - '0');
      }
    }
    if (next >= sizeof...(Args)) throw FormatError("moki::Format: more fields than arguments");
    detail::FormatOne(out, texts[next], align ? align : aligns[next], width);
    ++next;
  }
  return out;
}

// A box on the 80 by 25 screen: its top left corner (1-based), its size
// (at least 2 by 2), single or double lines of CP437, a title centred in
// the top line (shown as it is), and its colour (foreground + 16 *
// background). The inside is cleared.
struct Box {
  uint8_t column = 1, row = 1, width = 2, height = 2;
  bool doubleLines = false;
  std::string title;
  uint8_t colour = 7;
};

// What a shared-file call answers.
enum class FileResult : int {
  kOk = MOKI_OK,
  kBadArgument = MOKI_BAD_ARGUMENT,
  kNotFound = MOKI_NOT_FOUND,  // reading a file that is not there
  kError = MOKI_FILE_ERROR,    // it could not be opened or written
  kBusy = MOKI_BUSY,           // another node held its lock past the wait
};

// Where the call's BBS keeps things (see moki_places in <moki/moki.h>).
struct BbsPlaces {
  std::string systemDirectory, nodeDirectory, programDirectory;
  std::string languageTextDirectory, textDirectory;
  std::string dropFile;  // the drop file read; empty on RemoteAccess
};

class Door {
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

  // The C++ face of a C handle (RunDoor makes the body's; a hook's comes
  // the same way).
  explicit Door(moki_door* door) : d_(door) {}
  Door(Door&&) noexcept = default;
  Door& operator=(Door&&) noexcept = default;
  ~Door() = default;
  // The C handle, for a call of <moki/moki.h>.
  moki_door* Handle() const { return d_; }

  // --- Life cycle ----------------------------------------------------------

  // Takes the call over from the BBS: finds it, reads its files and the
  // drop files, opens the caller's line and clears both screens. The first
  // call of a door; a second one does nothing. Ends the program when no
  // usable BBS is found or the line cannot be opened.
  void StartSession() { detail::Check(moki_start_session(d_)); }
  // True once StartSession has passed BBS detection (RuntimeStarted).
  bool SessionStarted() const {
    int started = 0;
    return moki_session_started(d_, &started) == MOKI_OK && started;
  }
  // The drop file the BBS named on the command line, or empty.
  const std::string& DropFileArgument() const {
    dropFile_ = detail::Text(
        [&](char* b, size_t s, size_t* l) { return moki_drop_file_argument(d_, b, s, l); });
    return dropFile_;
  }
  // Adds DOOR32.SYS, DOOR.SYS and DORINFO1.DEF to BbsTypes, read from
  // dropFile or, when empty, from the node directory. Before StartSession.
  void AddDropFileTypes(std::string_view dropFile) {
    detail::Check(moki_add_drop_file_types(d_, detail::Z(dropFile).c_str()));
  }
  // Ends the program with an exit code for the BBS.
  [[noreturn]] void Halt(int exitCode) {
    moki_halt(d_, exitCode);
    throw SessionEnded{};
  }
  // Ends the program as run-time error `code` (2 = file not found ...):
  // logged with its address, the exit code is `code`; detail is for the
  // sysop.
  [[noreturn]] void RunError(int code, ErrorAddress at, const std::string& detail = {}) {
    moki_run_error(d_, code, {at.module, at.line}, detail.c_str());
    throw SessionEnded{};
  }

  // --- The output channel --------------------------------------------------

  // Writes to the caller and the local screen; embedded codes act. Each
  // write polls input once, so a door that only writes stays alive.
  void Write(std::string_view text) { detail::Check(moki_write(d_, text.data(), text.size())); }
  // The same with CR LF after it.
  void WriteLine(std::string_view text = {}) {
    detail::Check(moki_write_line(d_, text.data(), text.size()));
  }
  // One line typed at either end, echoed to both, without its line end; at
  // most 126 bytes, further keys are ignored.
  std::string ReadLine() {
    char buffer[MOKI_LINE_SIZE];
    size_t length = 0;
    const moki_status status = moki_read_line(d_, buffer, sizeof buffer, &length);
    detail::Check(status);
    return status == MOKI_OK ? std::string(buffer, length) : std::string();
  }

  // --- Terminal commands: both screens, in the caller's emulation --------

  void SetForeground(uint8_t colour) {
    detail::Check(moki_set_foreground(d_, colour));
  }  // 0-15; 16 and above blink
  void SetBackground(uint8_t colour) { detail::Check(moki_set_background(d_, colour)); }  // 0-7
  void LowIntensity() { detail::Check(moki_low_intensity(d_)); }
  void HighIntensity() { detail::Check(moki_high_intensity(d_)); }
  void MoveCursor(uint8_t column, uint8_t row) {
    detail::Check(moki_move_cursor(d_, column, row));
  }                                                             // 1-based, 80 by 25
  void ClearScreen() { detail::Check(moki_clear_screen(d_)); }  // also shows waiting node messages
  void ClearToEol() { detail::Check(moki_clear_to_eol(d_)); }
  void SendRepeated(char ch, uint8_t count) { detail::Check(moki_send_repeated(d_, ch, count)); }

  // --- Keys and waits ------------------------------------------------------

  // Does the background work once; true when a key is waiting.
  bool PollInput() {
    int waiting = 0;
    detail::Check(moki_poll_input(d_, &waiting));
    return waiting != 0;
  }
  // Waits for a key from either end. An extended key comes as 0, then its
  // scan code.
  char GetKey() {
    char key = '\0';
    const moki_status status = moki_get_key(d_, &key);
    detail::Check(status);
    return status == MOKI_OK ? key : '\0';
  }
  // True when the key GetKey answered last came from the sysop's keyboard.
  bool LastKeyLocal() const {
    int local = 0;
    return moki_last_key_local(d_, &local) == MOKI_OK && local;
  }
  // Waits, keeping the session alive: the time charged, hot keys answered.
  void DoorDelay(uint16_t milliseconds) { detail::Check(moki_door_delay(d_, milliseconds)); }

  // --- Services of the BBS -------------------------------------------------

  // Prompt `number` of the caller's language (a built-in default when the
  // prompt file lacks it; empty when there is none).
  std::string GetPrompt(uint16_t number) const {
    return detail::Text(
        [&](char* b, size_t s, size_t* l) { return moki_get_prompt(d_, number, b, s, l); });
  }
  // ChatEnterText (prompt 69) and ChatLeaveText (71), fetched at session
  // start, for a door that offers a sysop chat.
  const std::string& ChatEnterText() const {
    chatEnter_ = detail::Text(
        [&](char* b, size_t s, size_t* l) { return moki_chat_enter_text(d_, b, s, l); });
    return chatEnter_;
  }
  const std::string& ChatLeaveText() const {
    chatLeave_ = detail::Text(
        [&](char* b, size_t s, size_t* l) { return moki_chat_leave_text(d_, b, s, l); });
    return chatLeave_;
  }
  // Shows display file `name` (no extension: the form for the caller's
  // terminal is chosen) from the language's, the program's, the current and
  // the BBS's text directory. Answers kDisplaySentToEnd, kDisplayNotFound,
  // kDisplayAnsweredNo (the More prompt), or the stop key that ended it.
  // kDisplayNotFound before StartSession.
  uint8_t ShowDisplayFile(std::string_view name, std::string_view stopKeys = "sS",
                          bool paging = true) {
    moki_display_outcome outcome = MOKI_DISPLAY_NOT_FOUND;
    char key = '\0';
    const moki_status status = moki_show_display_file(
        d_, detail::Z(name).c_str(), detail::Z(stopKeys).c_str(), paging, &outcome, &key);
    detail::Check(status);
    if (status != MOKI_OK) return kDisplayNotFound;
    return outcome == MOKI_DISPLAY_STOPPED ? static_cast<uint8_t>(key)
                                           : static_cast<uint8_t>(outcome);
  }
  // One line in the BBS's system log (nowhere before StartSession).
  void WriteLog(std::string_view text) {
    detail::Check(moki_write_log(d_, detail::Z(text).c_str()));
  }
  // The who's-online activity text of this node; and its removal.
  void SetUserDoes(std::string_view text) {
    detail::Check(moki_set_user_does(d_, detail::Z(text).c_str()));
  }
  void ClearUserDoes() { detail::Check(moki_clear_user_does(d_)); }
  // Paging mode for all nodes: 1 by the paging hours, 2 off, 3 on.
  void SetPageStatus(uint8_t mode) { detail::Check(moki_set_page_status(d_, mode)); }
  // Whether the caller may page the sysop now (false before StartSession).
  bool PagingAllowed() {
    int allowed = 0;
    detail::Check(moki_paging_allowed(d_, &allowed));
    return allowed != 0;
  }
  // Gives the caller security level `security` and its LIMITS.RA time and
  // download limits.
  void LoadLimits(uint16_t security) { detail::Check(moki_load_limits(d_, security)); }
  // "X" for each set bit of a flag byte, "-" for a clear one, bit 0 first.
  std::string FlagText(uint8_t flags) const {
    return detail::Text(
        [&](char* b, size_t s, size_t* l) { return moki_flag_text(d_, flags, b, s, l); });
  }
  // A date of the session record (MM-DD-YY) in format 1 DD-MM-YY, 2
  // MM-DD-YY, 3 YY-MM-DD or 4 DD-Mmm-YY; 0 is the caller's own choice.
  std::string FormatDate(std::string_view date, uint8_t format = 0) const {
    const std::string text(date);
    return detail::Text([&](char* b, size_t s, size_t* l) {
      return moki_format_date(d_, text.c_str(), format, b, s, l);
    });
  }
  // Runs a command line (star codes replaced: *C the shell, *M the
  // ExternalRunHook, *H keep the line open ...) with the session handed
  // over and taken back; returns when it ended. Refused before StartSession
  // and inside the hooks named above.
  void RunExternal(std::string_view commandLine) {
    detail::Check(moki_run_external(d_, detail::Z(commandLine).c_str()));
  }

  // --- The session ---------------------------------------------------------

  SessionFacts Facts() const {
    moki_session_facts f{};
    f.size = sizeof f;
    SessionFacts facts;
    if (moki_facts(d_, &f) != MOKI_OK) return facts;
    facts.userName = f.user_name;
    facts.handle = f.handle;
    facts.location = f.location;
    facts.security = f.security;
    facts.timeLeft = f.time_left;
    facts.baudRate = f.baud_rate;
    facts.screenLength = f.screen_length;
    facts.nodeNumber = f.node_number;
    facts.localMode = f.local_mode;
    facts.ansiCaller = f.ansi_caller;
    facts.avatarCaller = f.avatar_caller;
    return facts;
  }
  std::string ProgramDirectory() const {  // ends in a separator
    return detail::Text(
        [&](char* b, size_t s, size_t* l) { return moki_program_directory(d_, b, s, l); });
  }
  std::string StartDirectory() const {  // the node directory, ditto
    return detail::Text(
        [&](char* b, size_t s, size_t* l) { return moki_start_directory(d_, b, s, l); });
  }
  std::optional<std::string> Environment(std::string_view name) const {
    const std::string key(name);
    bool found = true;
    std::string value = detail::Text([&](char* b, size_t s, size_t* l) {
      const moki_status status = moki_environment(d_, key.c_str(), b, s, l);
      if (status == MOKI_NOT_FOUND) found = false;
      return status;
    });
    if (!found) return std::nullopt;
    return value;
  }
  // Opens a text file of the door's own; one that cannot be opened ends the
  // program as a run-time error at `at` (2 when it is not there).
  TextFile OpenTextFile(std::string_view path, ErrorAddress at) {
    moki_text_file* file = nullptr;
    const moki_status status =
        moki_open_text_file(d_, detail::Z(path).c_str(), {at.module, at.line}, &file);
    detail::Check(status);
    return TextFile(status == MOKI_OK ? file : nullptr);  // reads nothing
  }
  // The same for a file that may be missing: empty when it cannot be opened,
  // with the DOS error number (2 when it is not there) in *error.
  std::optional<TextFile> TryOpenTextFile(std::string_view path, int* error = nullptr) {
    moki_text_file* file = nullptr;
    int dosError = 0;
    const moki_status status =
        moki_try_open_text_file(d_, detail::Z(path).c_str(), &file, &dosError);
    detail::Check(status);
    if (error != nullptr) *error = dosError;
    if (status != MOKI_OK) return std::nullopt;
    return TextFile(file);
  }
  // Whether a file or directory is at the path, found as OpenTextFile would
  // find it (a letter's case ignored where no exact match is there).
  bool FileExists(std::string_view path) const {
    int exists = 0;
    return moki_file_exists(d_, detail::Z(path).c_str(), &exists) == MOKI_OK && exists;
  }
  TimeOfDay Now() const {
    moki_time_of_day t{};
    t.size = sizeof t;
    if (moki_now(d_, &t) != MOKI_OK) return {};
    return {t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second, t.hundredths};
  }
  uint32_t BiosTicks() const {  // 18.2 a second since midnight
    uint32_t ticks = 0;
    moki_bios_ticks(d_, &ticks);
    return ticks;
  }
  // Text to write as it stands: a grave accent doubled and control bytes
  // dropped, so that what a caller typed shows as typed and acts as no code.
  static std::string Verbatim(std::string_view text) {
    std::string shown(text.size() * 2 + 1, '\0');
    size_t length = 0;
    if (moki_verbatim(text.data(), text.size(), shown.data(), shown.size(), &length) != MOKI_OK)
      return {};
    shown.resize(length);
    return shown;
  }
  // A directory with a separator after it (none after a drive or an
  // empty text; a host path gets "/", a DOS path "\\").
  static std::string AddBackslash(std::string_view path) {
    std::string text(path);
    std::string out(text.size() + 2, '\0');
    size_t length = 0;
    if (moki_add_backslash(text.c_str(), out.data(), out.size(), &length) != MOKI_OK) return text;
    out.resize(length);
    return out;
  }

  // --- DoorHooks -----------------------------------------------------------
  // Each slot may be read (to call the runtime's default from a door's own)
  // and set at any time; an empty procedure empties the slot.

  HotKeyProc HotKey(uint8_t scanCode) const {  // scan codes 0 to 150
    std::shared_ptr<moki_proc> proc = Taken(moki_hot_key(d_, scanCode, Out()));
    if (!proc) return {};
    return [door = d_, proc] { detail::Check(moki_proc_call(door, proc.get(), nullptr)); };
  }
  void SetHotKey(uint8_t scanCode, HotKeyProc proc) {
    if (!proc) {
      detail::Check(moki_set_hot_key(d_, scanCode, nullptr, nullptr, nullptr));
      return;
    }
    auto* held = new HotKeyProc(std::move(proc));
    detail::Check(moki_set_hot_key(
        d_, scanCode,
        [](moki_door* door, moki_hook_args*, void* user) {
          return detail::Guarded(door, [&] { (*static_cast<HotKeyProc*>(user))(); });
        },
        held, detail::Release<HotKeyProc>));
  }
  TimeHookProc TimeHook() const {
    std::shared_ptr<moki_proc> proc = Taken(moki_time_hook(d_, Out()));
    if (!proc) return {};
    return [door = d_, proc](uint16_t minutesLeft) {
      moki_hook_args args = Args();
      args.minutes = minutesLeft;
      detail::Check(moki_proc_call(door, proc.get(), &args));
    };
  }
  void SetTimeHook(TimeHookProc proc) {
    if (!proc) {
      detail::Check(moki_set_time_hook(d_, nullptr, nullptr, nullptr));
      return;
    }
    auto* held = new TimeHookProc(std::move(proc));
    detail::Check(moki_set_time_hook(
        d_,
        [](moki_door* door, moki_hook_args* args, void* user) {
          return detail::Guarded(door, [&] { (*static_cast<TimeHookProc*>(user))(args->minutes); });
        },
        held, detail::Release<TimeHookProc>));
  }
  InactivityHookProc InactivityHook() const {
    std::shared_ptr<moki_proc> proc = Taken(moki_inactivity_hook(d_, Out()));
    if (!proc) return {};
    return [door = d_, proc](uint16_t idleMinutes) {
      moki_hook_args args = Args();
      args.minutes = idleMinutes;
      detail::Check(moki_proc_call(door, proc.get(), &args));
      return args.disconnect != 0;
    };
  }
  void SetInactivityHook(InactivityHookProc proc) {
    if (!proc) {
      detail::Check(moki_set_inactivity_hook(d_, nullptr, nullptr, nullptr));
      return;
    }
    auto* held = new InactivityHookProc(std::move(proc));
    detail::Check(moki_set_inactivity_hook(
        d_,
        [](moki_door* door, moki_hook_args* args, void* user) {
          return detail::Guarded(door, [&] {
            args->disconnect = (*static_cast<InactivityHookProc*>(user))(args->minutes) ? 1 : 0;
          });
        },
        held, detail::Release<InactivityHookProc>));
  }
  ExternalRunHookProc ExternalRunHook() const {
    std::shared_ptr<moki_proc> proc = Taken(moki_external_run_hook(d_, Out()));
    if (!proc) return {};
    return [door = d_, proc](const std::string& program, const std::string& parameters) {
      moki_hook_args args = Args();
      args.program = program.c_str();
      args.parameters = parameters.c_str();
      detail::Check(moki_proc_call(door, proc.get(), &args));
    };
  }
  void SetExternalRunHook(ExternalRunHookProc proc) {
    if (!proc) {
      detail::Check(moki_set_external_run_hook(d_, nullptr, nullptr, nullptr));
      return;
    }
    auto* held = new ExternalRunHookProc(std::move(proc));
    detail::Check(moki_set_external_run_hook(
        d_,
        [](moki_door* door, moki_hook_args* args, void* user) {
          return detail::Guarded(door, [&] {
            (*static_cast<ExternalRunHookProc*>(user))(args->program, args->parameters);
          });
        },
        held, detail::Release<ExternalRunHookProc>));
  }
  CharSentHookProc CharSentHook() const {
    std::shared_ptr<moki_proc> proc = Taken(moki_char_sent_hook(d_, Out()));
    if (!proc) return {};
    return [door = d_, proc](char ch) {
      moki_hook_args args = Args();
      args.ch = ch;
      detail::Check(moki_proc_call(door, proc.get(), &args));
    };
  }
  void SetCharSentHook(CharSentHookProc proc) {
    if (!proc) {
      detail::Check(moki_set_char_sent_hook(d_, nullptr, nullptr, nullptr));
      return;
    }
    auto* held = new CharSentHookProc(std::move(proc));
    detail::Check(moki_set_char_sent_hook(
        d_,
        [](moki_door* door, moki_hook_args* args, void* user) {
          return detail::Guarded(door, [&] { (*static_cast<CharSentHookProc*>(user))(args->ch); });
        },
        held, detail::Release<CharSentHookProc>));
  }

  // --- BbsTypes ------------------------------------------------------------

  // Adds an entry after those there (at most 20); answers its number, or
  // -1 when the table is full. Before StartSession.
  int AddBbsType(BbsTypeEntry entry) {
    auto* held = new BbsTypeEntry(std::move(entry));
    moki_bbs_type type{};
    type.size = sizeof type;
    type.detect = [](moki_door* door, int* detected, void* user) {
      return detail::Guarded(door, [&] {
        auto& e = *static_cast<BbsTypeEntry*>(user);
        *detected = e.detect && e.detect() ? 1 : 0;
      });
    };
    type.write_back = [](moki_door* door, void* user) {
      return detail::Guarded(door, [&] {
        auto& e = *static_cast<BbsTypeEntry*>(user);
        if (e.writeBack) e.writeBack();
      });
    };
    type.user = held;
    type.release = detail::Release<BbsTypeEntry>;
    type.name = held->name.c_str();
    type.language_files = held->languageFiles ? 1 : 0;
    int index = -1;
    const moki_status status = moki_add_bbs_type(d_, &type, &index);
    detail::Check(status);
    return status == MOKI_OK ? index : -1;
  }
  // The entry that was detected: 0 RemoteAccess.
  int BbsTypeIndex() const {
    int index = 0;
    moki_bbs_type_index(d_, &index);
    return index;
  }
  std::string BbsTypeName() const {
    return detail::Text(
        [&](char* b, size_t s, size_t* l) { return moki_bbs_type_name(d_, b, s, l); });
  }

  // --- Kit options ---------------------------------------------------------

  KitOptions Options() const {
    moki_kit_options o{};
    o.size = sizeof o;
    KitOptions options;
    if (moki_options(d_, &o) != MOKI_OK) return options;
    options.showLanguageWarnings = o.show_language_warnings;
    options.usePromptColours = o.use_prompt_colours;
    options.defaultPromptFile = o.default_prompt_file;
    options.displayStopKeysDefault = o.display_stop_keys_default;
    options.displayPagingDefault = o.display_paging_default;
    options.forceClear = o.force_clear;
    options.graveCodesEnabled = o.grave_codes_enabled;
    options.controlCodesEnabled = o.control_codes_enabled;
    options.remoteMuted = o.remote_muted;
    options.statusLineFrozen = o.status_line_frozen;
    options.idleWatchOn = o.idle_watch_on;
    options.pauseKeys = o.pause_keys;
    options.detectTerminal = o.detect_terminal;
    return options;
  }
  void SetOptions(const KitOptions& options) {
    moki_kit_options o{};
    o.size = sizeof o;
    o.show_language_warnings = options.showLanguageWarnings;
    o.use_prompt_colours = options.usePromptColours;
    Copy(o.default_prompt_file, options.defaultPromptFile);
    Copy(o.display_stop_keys_default, options.displayStopKeysDefault);
    o.display_paging_default = options.displayPagingDefault;
    o.force_clear = options.forceClear;
    o.grave_codes_enabled = options.graveCodesEnabled;
    o.control_codes_enabled = options.controlCodesEnabled;
    o.remote_muted = options.remoteMuted;
    o.status_line_frozen = options.statusLineFrozen;
    o.idle_watch_on = options.idleWatchOn;
    Copy(o.pause_keys, options.pauseKeys);
    o.detect_terminal = options.detectTerminal;
    detail::Check(moki_set_options(d_, &o));
  }

  // --- Paging the sysop and the sysop's chat -------------------------------

  // The split-screen chat: the sysop's keys in the top half, the caller's in
  // the bottom half, both ends see both; the BBS's chat texts on the way in
  // and out, Esc at the local keyboard ends it. Redraw the door's screen
  // afterwards. False, doing nothing, before StartSession, inside the
  // CharSentHook, or while a chat or a page is already on.
  //   door.SetHotKey(moki::scan::kAltC, [&] { door.SysopChat(); Redraw(); });
  bool SysopChat() {
    const moki_status status = moki_sysop_chat(d_);
    detail::Check(status);
    return status == MOKI_OK;
  }

  struct PageResult {
    enum class Outcome { kAnswered, kNotAnswered, kNotAllowed };
    enum class Refusal { kNone, kOff, kOutsideHours };
    Outcome outcome = Outcome::kNotAllowed;
    Refusal refusal = Refusal::kNone;
    std::string hoursStart, hoursEnd;  // today's paging hours, HH:MM or empty
  };
  static constexpr uint8_t kPageRings = MOKI_PAGE_RINGS;

  // The caller pages the sysop, if paging is possible now (PageStat.RA and
  // today's paging hours): the caller's wants-chat flag set, the page and
  // `reason` on the sysop's status line and in moki-monitor, the sysop's
  // bell once a second for `rings` rings (1 to 60) while the caller sees
  // "Paging the sysop" and a dot a ring; Alt-C answers it with SysopChat.
  // kNotAllowed (nothing shown) with the refusal when paging is off or the
  // hours say no; the same outcome, with kNone, when it cannot page now
  // (before StartSession, rings out of range, a page or chat already on).
  //   const auto page = door.PageSysop("a question about the game");
  //   if (page.outcome != moki::Door::PageResult::Outcome::kAnswered) ...
  PageResult PageSysop(std::string_view reason = {}, uint8_t rings = kPageRings) {
    moki_page_result r{};
    r.size = sizeof r;
    const moki_status status = moki_page_sysop(d_, detail::Z(reason).c_str(), rings, &r);
    detail::Check(status);
    PageResult result;
    if (status != MOKI_OK) return result;
    result.outcome = static_cast<PageResult::Outcome>(r.outcome);
    result.refusal = static_cast<PageResult::Refusal>(r.refusal);
    result.hoursStart = r.hours_start;
    result.hoursEnd = r.hours_end;
    return result;
  }

  // --- Door services: formatting, colours, boxes and windows, paged text,
  // shared data files, the BBS's places, the caller's record ---------------

  // Format (above) written as Write writes.
  template <typename... Args>
  void Print(std::string_view format, const Args&... args) {
    Write(Format(format, args...));
  }
  void SetColours(Colour foreground, Colour background) {
    detail::Check(
        moki_set_colours(d_, static_cast<uint8_t>(foreground), static_cast<uint8_t>(background)));
  }
  // False, with nothing drawn, for a box that does not fit on 80 by 25
  // (rows 24 and 25 are the status line's while it shows), or for a caller
  // with a plain terminal, which has no cursor to place.
  bool DrawBox(const Box& box) {
    moki_box b = CBox(box);
    const moki_status status = moki_draw_box(d_, &b);
    detail::Check(status);
    return status == MOKI_OK;
  }
  // A region of the screen with a box drawn over it, put back on both
  // screens when the window goes (or at Close).
  class Window {
   public:
    Window(Window&& other) noexcept : d_(other.d_), w_(std::exchange(other.w_, nullptr)) {}
    Window& operator=(Window&& other) noexcept {
      std::swap(d_, other.d_);
      std::swap(w_, other.w_);
      return *this;
    }
    ~Window() {
      if (w_ != nullptr) moki_window_close(d_, w_);
    }
    void Close() {
      if (w_ != nullptr) detail::Check(moki_window_close(d_, std::exchange(w_, nullptr)));
    }

   private:
    friend class Door;
    Window(moki_door* d, moki_window* w) : d_(d), w_(w) {}
    moki_door* d_;
    moki_window* w_;
  };
  // Empty, with nothing drawn, where DrawBox would answer false.
  std::optional<Window> OpenWindow(const Box& box) {
    moki_box b = CBox(box);
    moki_window* w = nullptr;
    const moki_status status = moki_window_open(d_, &b, &w);
    detail::Check(status);
    if (status != MOKI_OK) return std::nullopt;
    return Window(d_, w);
  }
  // The door's own text paged as a display file is, with the More prompt.
  // Answers kDisplaySentToEnd, kDisplayAnsweredNo or the stop key; shows
  // nothing before StartSession.
  uint8_t WritePaged(std::string_view text, std::string_view stopKeys = "sS") {
    moki_display_outcome outcome = MOKI_DISPLAY_SENT_TO_END;
    char key = 0;
    const moki_status status =
        moki_write_paged(d_, text.data(), text.size(), detail::Z(stopKeys).c_str(), &outcome, &key);
    detail::Check(status);
    if (status != MOKI_OK) return kDisplaySentToEnd;
    return outcome == MOKI_DISPLAY_STOPPED ? static_cast<uint8_t>(key)
                                           : static_cast<uint8_t>(outcome);
  }

  // Shared data files (see <moki/moki.h>): safe between nodes, each under a
  // lock it lets go before it returns. They answer also after the end.
  FileResult AppendLine(std::string_view path, std::string_view line) {
    return FileResult(moki_append_line(d_, detail::Z(path).c_str(), detail::Z(line).c_str()));
  }
  FileResult AppendRecord(std::string_view path, std::string_view bytes) {
    return FileResult(moki_append_record(d_, detail::Z(path).c_str(), bytes.data(), bytes.size()));
  }
  // The content, or empty when it cannot be read (*result says why).
  std::optional<std::string> ReadFile(std::string_view path, FileResult* result = nullptr) {
    const std::string p(path);
    std::string content(256, '\0');
    size_t length = 0;
    moki_status status;
    while ((status = moki_read_file(d_, p.c_str(), content.data(), content.size(), &length)) ==
           MOKI_TOO_SMALL)
      content.resize(length + 1);
    if (result != nullptr) *result = FileResult(status);
    if (status != MOKI_OK) return std::nullopt;
    content.resize(length);
    return content;
  }
  FileResult ReplaceFile(std::string_view path, std::string_view bytes) {
    return FileResult(moki_replace_file(d_, detail::Z(path).c_str(), bytes.data(), bytes.size()));
  }
  // A read-modify-write: `change` gets the content (empty and false for a
  // missing file) and answers the new one, or nothing to leave it. It runs
  // under the lock: no keys, no waits in it. What it throws comes out here.
  using FileChange =
      std::function<std::optional<std::string>(const std::string& content, bool existed)>;
  FileResult UpdateFile(std::string_view path, const FileChange& change) {
    struct Call {
      const FileChange& change;
      std::exception_ptr thrown;
    } call{change, nullptr};
    const moki_status status = moki_update_file(
        d_, detail::Z(path).c_str(),
        [](const char* content, size_t length, int existed, moki_content* next, void* user) {
          auto& c = *static_cast<Call*>(user);
          try {
            std::optional<std::string> made = c.change(std::string(content, length), existed != 0);
            if (made) moki_content_set(next, made->data(), made->size());
            return static_cast<int>(MOKI_OK);
          } catch (...) {
            c.thrown = std::current_exception();
            return static_cast<int>(MOKI_REFUSED);
          }
        },
        &call);
    if (call.thrown) std::rethrow_exception(call.thrown);
    detail::Check(status);
    return FileResult(status);
  }

  BbsPlaces Places() const {
    moki_bbs_places p{};
    p.size = sizeof p;
    if (moki_places(d_, &p) != MOKI_OK) return {};
    return {p.system_directory,        p.node_directory, p.program_directory,
            p.language_text_directory, p.text_directory, p.drop_file};
  }

  // The caller's record (written back at the end; the status line follows).
  // Minutes added, or taken when negative (-1440 to 1440), as the sysop's
  // keys do. The security level with its limits: LoadLimits.
  void AdjustTime(int minutes) { detail::Check(moki_adjust_time(d_, minutes)); }
  // Flag sets A to D, a bit a flag.
  std::array<uint8_t, 4> Flags() const {
    std::array<uint8_t, 4> flags{};
    moki_flags(d_, flags.data());
    return flags;
  }
  void SetFlags(const std::array<uint8_t, 4>& flags) {
    detail::Check(moki_set_flags(d_, flags.data()));
  }

  // --- Input: fields, answers, hot-key menus -------------------------------
  // Each waits for keys from either end while the session goes on. Before
  // StartSession, and inside the CharSentHook, they refuse: they throw
  // std::logic_error, as they do for options that cannot be (the text of
  // the status says which). Keys: Enter, Backspace, Del, Esc, the arrows,
  // Home and End.

  // A field of line input (see moki_input_options).
  struct InputOptions {
    enum class Chars : uint8_t { kPrintable, kDigits, kLetters, kAlphanumeric };
    uint8_t maxLength = 40;  // 1 to 255
    uint8_t width = 0;       // columns shown, 0: maxLength; a longer text scrolls
    Chars chars = Chars::kPrintable;
    std::string allowed;      // non-empty: exactly these characters
    bool upperCase = false;   // letters go in upper-cased
    char mask = 0;            // 0: shown as typed; else this for each character
    std::string defaultText;  // the text to start from
    uint8_t colour = 0;       // 0: as it is; else the field's attribute (fg + 16 * bg)
  };
  // A line typed into a field at the cursor, or nullopt when the caller
  // pressed Esc. The field and the cursor after it must fit on the row
  // (column + width <= 80).
  //   moki::Door::InputOptions field;
  //   field.maxLength = 30;
  //   field.colour = 0x1f;  // bright white on blue
  //   std::optional<std::string> name = door.InputText(field);
  std::optional<std::string> InputText(const InputOptions& options) {
    moki_input_options o{};
    o.size = sizeof o;
    o.max_length = options.maxLength;
    o.width = options.width;
    o.chars = static_cast<uint8_t>(options.chars);
    o.allowed = options.allowed.c_str();
    o.upper_case = options.upperCase;
    o.mask = options.mask;
    o.default_text = options.defaultText.c_str();
    o.colour = options.colour;
    char buffer[MOKI_TEXT_SIZE];
    size_t length = 0;
    const moki_status status = moki_input_text(d_, &o, buffer, sizeof buffer, &length);
    if (status == MOKI_CANCELLED) return std::nullopt;
    Answered(status);
    if (status != MOKI_OK) return std::nullopt;  // while an end unwinds
    return std::string(buffer, length);
  }
  // Waits for one of `keys` (a letter in either case) and answers it as
  // the set has it: door.GetAnswer("YN") == 'Y' for a typed y.
  char GetAnswer(std::string_view keys) {
    char key = 0;
    Answered(moki_get_answer(d_, detail::Z(keys).c_str(), &key));
    return key;
  }
  // A menu: `text` written until a key of `keys` comes, and that key.
  char HotKeyMenu(std::string_view text, std::string_view keys) {
    char key = 0;
    Answered(moki_hot_key_menu(d_, text.data(), text.size(), detail::Z(keys).c_str(), &key));
    return key;
  }
  // The same from a display file (as ShowDisplayFile finds and shows it);
  // nullopt when there is none.
  std::optional<char> HotKeyMenuFile(std::string_view name, std::string_view keys) {
    char key = 0;
    const moki_status status =
        moki_hot_key_menu_file(d_, detail::Z(name).c_str(), detail::Z(keys).c_str(), &key);
    if (status == MOKI_NOT_FOUND) return std::nullopt;
    Answered(status);
    if (status != MOKI_OK) return std::nullopt;
    return key;
  }
  // A pop-up menu (see moki_popup_menu): the chosen item's index, or
  // nullopt on Esc. "&" marks an item's hot key, else it is the first letter.
  //   auto choice = door.PopupMenu("Wall", {"&Add", "&View", "&Quit"});
  std::optional<size_t> PopupMenu(std::string_view title, const std::vector<std::string>& items,
                                  uint8_t column = 0, uint8_t row = 0) {
    const std::string named(title);
    std::vector<const char*> texts;
    texts.reserve(items.size());
    for (const std::string& item : items) texts.push_back(item.c_str());
    moki_menu_options o{};
    o.size = sizeof o;
    o.title = named.c_str();
    o.items = texts.data();
    o.count = texts.size();
    o.column = column;
    o.row = row;
    size_t chosen = 0;
    const moki_status status = moki_popup_menu(d_, &o, &chosen);
    if (status == MOKI_CANCELLED) return std::nullopt;
    Answered(status);
    if (status != MOKI_OK) return std::nullopt;
    return chosen;
  }

  // A message editor (see moki_edit_message): word wrap at the margin,
  // Backspace across lines; Ctrl-Z or /S on a line of its own saves, Esc or
  // /A gives up (nullopt).
  struct EditOptions {
    uint8_t maxLines = 50;  // 1 to 255
    uint8_t width = 79;     // the right margin, 10 to 79
  };
  //   if (auto lines = door.EditMessage({.maxLines = 10, .width = 72})) Save(*lines);
  std::optional<std::vector<std::string>> EditMessage(const EditOptions& options) {
    moki_edit_options o{};
    o.size = sizeof o;
    o.max_lines = options.maxLines;
    o.width = options.width;
    const size_t width = options.width != 0 ? options.width : 79;
    std::string buffer(static_cast<size_t>(options.maxLines) * (width + 2) + 1, '\0');
    size_t length = 0;
    const moki_status status = moki_edit_message(d_, &o, buffer.data(), buffer.size(), &length);
    if (status == MOKI_CANCELLED) return std::nullopt;
    Answered(status);
    if (status != MOKI_OK) return std::nullopt;
    std::vector<std::string> lines;
    std::string_view text(buffer.data(), length);
    while (!text.empty()) {
      const size_t end = text.find("\r\n");
      lines.emplace_back(text.substr(0, end));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 2);
      if (text.empty()) lines.emplace_back();
    }
    return lines;
  }

  enum class Terminal { kPlain, kAnsi, kAvatar };
  // Asks the caller's terminal whether it takes ANSI, and AVATAR, and
  // makes that the session's emulation (see moki_detect_terminal): call it
  // on an empty row, as it writes over the row's first columns. A local
  // caller is not asked. KitOptions::detectTerminal does it at StartSession
  // for a remote caller the BBS gave as plain.
  //   if (door.DetectTerminal() == moki::Door::Terminal::kPlain) ...
  Terminal DetectTerminal() {
    moki_terminal found = MOKI_TERMINAL_PLAIN;
    Answered(moki_detect_terminal(d_, &found));
    return static_cast<Terminal>(found);
  }

 private:
  // A procedure taken out of a slot, released with its last copy.
  mutable moki_proc* taken_ = nullptr;
  moki_proc** Out() const {
    taken_ = nullptr;
    return &taken_;
  }
  std::shared_ptr<moki_proc> Taken(moki_status status) const {
    detail::Check(status);
    if (status != MOKI_OK || taken_ == nullptr) return {};
    return std::shared_ptr<moki_proc>(std::exchange(taken_, nullptr), moki_proc_release);
  }
  // An input call's answer: the end thrown, a refusal or bad option as
  // std::logic_error; nothing thrown while an exception already unwinds.
  static void Answered(moki_status status) {
    detail::Check(status);
    if (status != MOKI_OK && status != MOKI_ENDED && std::uncaught_exceptions() == 0)
      throw std::logic_error(moki_status_text(status));
  }
  static moki_hook_args Args() {
    moki_hook_args args{};
    args.size = sizeof args;
    return args;
  }
  static moki_box CBox(const Box& box) {
    moki_box b{};
    b.size = sizeof b;
    b.column = box.column;
    b.row = box.row;
    b.width = box.width;
    b.height = box.height;
    b.lines = box.doubleLines ? MOKI_BOX_DOUBLE : MOKI_BOX_SINGLE;
    b.title = box.title.c_str();
    b.colour = box.colour;
    return b;
  }
  template <size_t N>
  static void Copy(char (&field)[N], const std::string& text) {
    const size_t n = text.size() < N ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
  }

  moki_door* d_;
  // What the calls that answer a reference hand out.
  mutable std::string dropFile_, chatEnter_, chatLeave_;
};

using DoorBody = std::function<void(Door& door)>;

namespace detail {

// The body as the runtime runs it: the end and the door's own exceptions
// stay on this side.
inline int RunBody(moki_door* handle, const DoorBody& body) noexcept {
  Door door(handle);
  Guarded(handle, [&] { body(door); });
  return 0;  // the end, or the failure, is the handle's to give
}

struct DoorRun {
  const DoorInfo& info;
  const DoorBody& body;
};

}  // namespace detail

// A door's whole main: answers --help and --version from `info`, takes the
// kit's command line (the drop file or a bare node number, -D, -N, -S,
// --line, --charset, --console, --config; each as settings over the
// environment, see moki(7)), makes the drop file's directory the node
// directory, builds the real platform, runs the body and the exit handler,
// and answers the exit code for main to return: 64 for a command line it
// cannot take, named on standard error.
inline int RunDoor(const DoorInfo& info, int argc, char** argv, const DoorBody& body) {
  const std::string name(info.name), version(info.version), usage(info.usage);
  detail::DoorRun run{info, body};
  moki_door_info c{};
  c.size = sizeof c;
  c.name = name.c_str();
  c.version = version.c_str();
  c.usage = usage.c_str();
  if (info.doorFiles != nullptr) {
    c.door_files = [](moki_door* handle, moki_path_list* list, void* user) {
      const auto& r = *static_cast<const detail::DoorRun*>(user);
      return detail::Guarded(handle, [&] {
        Door door(handle);
        for (const std::string& path : r.info.doorFiles(door)) moki_add_path(list, path.c_str());
      });
    };
    c.door_files_user = &run;
  }
  return moki_run_door(
      &c, argc, argv,
      [](moki_door* handle, void* user) {
        return detail::RunBody(handle, static_cast<const detail::DoorRun*>(user)->body);
      },
      &run);
}

}  // namespace moki
