// The C interface of <moki/moki.h>: each call's arguments checked, then
// handed to the C++ handle. An end that unwinds the C++ side stops here and
// becomes MOKI_ENDED; the handle keeps it, so every later call answers the
// same at once and the body's return still ends the door with it. A hook of
// the door's that answers an error ends the door from inside the runtime.
//
// Layout: helpers for statuses, texts and sized structs; running a door;
// then the calls in the order of the header.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/api/c_door.h"
#include "runtime/api/c_guard.h"
#include "runtime/api/door_access.h"
#include "support/program_end.h"

// Plain C structs, pointers and status codes are turned here into calls on a C++ DoorHandle and
// back. The work of a call is generally passed as a lambda to Run, by way of Call when it acts on
// the session and Read when it may still answer after the end; texts go back through Give. Hooks
// travel the other way: a C function and its user pointer are held in a shared object, wrapped in
// a C++ callable and given to the runtime, and Answered turns an error status from them into a
// thrown end. Text files and hook procedures made with new belong to the C caller until closed or
// released.
struct moki_path_list {
  std::vector<std::string> paths;
};

// Keeps the DoorHandle beside the file because moki_text_file_read_line is given no moki_door. It
// is a plain reference, so an open file must not be read once the door is gone.
struct moki_text_file {
  moki::TextFileHandle file;
  moki::DoorHandle& door;
};

// A hook procedure taken out of its slot, of one of the five kinds.
struct moki_proc {
  // Tells which one of the five members below is filled. The makers fill them by position and set
  // only the one that matches, and moki_proc_call picks the member to call by this value alone.
  enum class Kind { kHotKey, kTime, kInactivity, kExternalRun, kCharSent } kind;
  moki::DoorHandle::HotKeyProc hotKey;
  moki::DoorHandle::TimeHookProc time;
  moki::DoorHandle::InactivityHookProc inactivity;
  moki::DoorHandle::ExternalRunHookProc externalRun;
  moki::DoorHandle::CharSentHookProc charSent;
};

namespace {

using moki::DoorAccess;
using moki::DoorHandle;
using moki::ProgramEnd;
using moki::c_api::Field;

// The sizes of the structs as 3.1 has them, the first with sizes: a door
// built against a later version may give more, never less.
template <typename T>
constexpr std::size_t kFirstSize = sizeof(T);
// Structs grown since, by the fields added at their end.
template <>
constexpr std::size_t kFirstSize<moki_kit_options> = offsetof(moki_kit_options, detect_terminal);

// Null must be ruled out before this, as it reads s->size. The lower bound guarantees that the
// fields of the first layout are there; the upper bound keeps a memcpy of s->size bytes inside
// this library's own T. For a struct that has not grown both bounds are sizeof(T), so only the
// exact size passes.
template <typename T>
bool SizeKnown(const T* s) {
  return s->size >= kFirstSize<T> && s->size <= sizeof(T);
}

// Runs a call on the handle: a null door answers at once, and so does an
// end already reached for a call that acts (`acts`); an end inside becomes
// MOKI_ENDED; any other exception out of the runtime ends the door as the
// runtime's own failure. Reads of the session go on after the end (counted
// as calls after it), so a door can save its state on the way out.
template <typename F>
moki_status Run(moki_door* d, bool acts, F&& call) {
  if (d == nullptr) return MOKI_BAD_ARGUMENT;
  // The null test has to stand before this, since EndOf needs the door. Looking the end up on the
  // door itself means that a hook or body which carries on after an end gets the same answer,
  // whichever moki_door wrapper it calls with.
  if (DoorAccess::EndOf(d->door) != nullptr && acts) return MOKI_ENDED;
  return moki::c_api::Guarded(d, [&] { return call(); });
}

// A call that writes, reads keys, waits, shows, sets or runs something.
template <typename F>
moki_status Call(moki_door* d, F&& call) {
  return Run(d, true, std::forward<F>(call));
}

// A call that only reads what the session is (or logs a line).
template <typename F>
moki_status Read(moki_door* d, F&& call) {
  return Run(d, false, std::forward<F>(call));
}

// A text handed back: copied with a NUL when it fits; the length either way.
moki_status Give(std::string_view text, char* buffer, size_t size, size_t* length) {
  // Set before the size is tested, so a caller told MOKI_TOO_SMALL knows what to allocate: *length
  // plus one for the NUL.
  if (length != nullptr) *length = text.size();
  // For "abc" the length is 3 and the buffer needs 4 bytes; a size of 3 gives MOKI_TOO_SMALL with
  // the buffer untouched. An empty text still needs 1 byte, so a size of 0 fails for every text.
  if (size < text.size() + 1) return MOKI_TOO_SMALL;
  // Copied by length, not up to a NUL, so a text with NUL bytes inside arrives whole and only
  // *length tells its true end.
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return MOKI_OK;
}

template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  // strnlen stops at N, so a field filled to its last byte without a NUL gives N characters
  // instead of running on into the next field. The view points into the caller's struct and must
  // not outlive it.
  return {field, strnlen(field, N)};
}

// A call that hands a text back: the buffer checked before anything runs.
template <typename F>
moki_status GiveText(moki_door* d, char* buffer, size_t size, size_t* length, F&& text) {
  if (buffer == nullptr) return MOKI_BAD_ARGUMENT;
  // The text is fetched anew on each call, inside Read, so a caller may try again with a larger
  // buffer after MOKI_TOO_SMALL, and may still ask after the session's end.
  return Read(d, [&] { return Give(text(), buffer, size, length); });
}

// What a door's hook answered, inside the runtime: an end it met is thrown
// on; any other error ends the door as its own failure.
void Answered(moki_door* d, int status) {
  // Only the status counts here: a hook that met an end but answers MOKI_OK returns normally to
  // the runtime.
  if (status == MOKI_OK) return;
  // A hook whose own call answered MOKI_ENDED usually passes that on. Throwing a copy of the kept
  // end lets the runtime unwind with the original reason, where Fail would report a failure of the
  // door instead.
  if (const ProgramEnd* end = DoorAccess::EndOf(d->door)) throw *end;
  throw DoorAccess::Fail(d->door, "Door stopped: a hook answered " + std::to_string(status) + " (" +
                                      moki_status_text(static_cast<moki_status>(status)) + ")");
}

// A door's hook with its user data, released when the runtime lets go.
struct Hook {
  // A plain pointer that keeps nothing alive: the moki_door must still exist whenever the runtime
  // runs the hook.
  moki_door* door;
  moki_hook hook;
  void* user;
  moki_release release;
  Hook(moki_door* d, moki_hook h, void* u, moki_release r)
      : door(d), hook(h), user(u), release(r) {}
  // A copy would call release a second time for the same user data, so the hook is shared by
  // pointer and never copied.
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;
  ~Hook() {
    // Called from a destructor, so release must not let an exception out: that would terminate the
    // program.
    if (release != nullptr) release(user);
  }
  // The arguments go by reference so that what the hook writes, such as disconnect, can be read by
  // the wrapper afterwards. An error status does not return from here but leaves as an exception.
  void Run(moki_hook_args& args) const { Answered(door, hook(door, &args, user)); }
};

moki_hook_args Args() {
  moki_hook_args args{};
  // The rest stays zero: a hook finds null or 0 in fields its kind does not use, and an inactivity
  // hook that never touches disconnect leaves the caller connected.
  args.size = sizeof args;
  return args;
}

// Held from the start of the call, so that a hook the call does not take
// (a bad argument, the end) is released at once. A null hook holds nothing.
std::shared_ptr<const Hook> Held(moki_door* d, moki_hook hook, void* user, moki_release release) {
  if (hook == nullptr) return nullptr;
  // A std::function has to be copyable and Hook is not, so the wrappers hold it through a
  // shared_ptr. Release then runs once, when the last copy of the wrapper goes.
  return std::make_shared<const Hook>(d, hook, user, release);
}

moki_status Proc(moki_door* d, moki_proc** proc, moki_proc made) {
  if (proc == nullptr) return MOKI_BAD_ARGUMENT;
  // Reading a slot does not act on the session, so it is allowed after the end. *proc is nulled
  // first, so the caller never keeps a stale pointer if the allocation throws.
  return Read(d, [&] {
    *proc = nullptr;
    // An empty slot is no error: the answer is MOKI_OK with *proc null. A moki_proc that is handed
    // out therefore has a callable in the member its kind names, which moki_proc_call relies on.
    const bool empty =
        !made.hotKey && !made.time && !made.inactivity && !made.externalRun && !made.charSent;
    if (!empty) *proc = new moki_proc(std::move(made));
    return MOKI_OK;
  });
}

moki::ErrorAddress Address(moki_error_address at) {
  return {at.module, at.line};
}

}  // namespace

extern "C" {

// The answers are string literals: they last as long as the program and the caller must not free
// them.
const char* moki_status_text(moki_status status) {
  switch (status) {
    case MOKI_OK:
      return "no error";
    case MOKI_ENDED:
      return "the session has ended";
    case MOKI_BAD_ARGUMENT:
      return "a null handle or pointer, or a value out of range";
    case MOKI_BAD_SIZE:
      return "a struct size this library does not know";
    case MOKI_TOO_SMALL:
      return "the buffer is too small";
    case MOKI_NOT_FOUND:
      return "not found";
    case MOKI_FILE_ERROR:
      return "the file could not be opened";
    case MOKI_REFUSED:
      return "refused at this point of the session";
    case MOKI_FULL:
      return "the table is full";
    case MOKI_BUSY:
      return "another node held the file's lock too long";
    case MOKI_CANCELLED:
      return "cancelled with Esc";
    case MOKI_NO_ROOM:
      return "it does not fit the screen there";
  }
  // Reached for numbers outside the list. Answered casts whatever int a hook returned, so such
  // values do come here and must still yield a text for its message.
  return "an unknown status";
}

const char* moki_version(void) {
  return MOKI_VERSION_STRING;
}

// --- Running a door --------------------------------------------------------

moki_status moki_add_path(moki_path_list* list, const char* path) {
  if (list == nullptr || path == nullptr) return MOKI_BAD_ARGUMENT;
  // The list takes its own copy, so the door may free or reuse path as soon as this returns.
  list->paths.emplace_back(path);
  return MOKI_OK;
}

int moki_run_door(const moki_door_info* info, int argc, char** argv, moki_body body, void* user) {
  // The order matters: the pointer, then the size, and only then the fields that size vouches for.
  // A null argv is accepted when argc is 0.
  if (info == nullptr || !SizeKnown(info) || info->name == nullptr || info->version == nullptr ||
      body == nullptr || argc < 0 || (argc > 0 && argv == nullptr)) {
    std::fputs("moki_run_door: no door information of a known size, or no body\n", stderr);
    return 64;
  }
  const moki::DoorInfo cxx{info->name, info->version, info->usage ? info->usage : ""};
  moki::DoorFiles doorFiles;
  if (info->door_files != nullptr) {
    // Holds the info pointer, not a copy, so the caller's struct must stay valid while RunDoorWith
    // runs. The moki_door and the list made inside live for this one callback, which must not keep
    // either address for later.
    doorFiles = [info](DoorHandle& door) {
      moki_door handle(door);
      moki_path_list list;
      info->door_files(&handle, &list, info->door_files_user);
      return list.paths;
    };
  }
  // The handle outlives the body: a BBS type's write-back is called with it
  // from the exit handler.
  std::unique_ptr<moki_door> handle;
  return moki::RunDoorWith(
      cxx, argc, argv,
      [&](DoorHandle& door) {
        handle = std::make_unique<moki_door>(door);
        const int answer = body(handle.get(), user);
        // A body normally returns the MOKI_ENDED it was given, and by then an end is on record
        // that must stand. Only an error with no end behind it, say MOKI_NOT_FOUND passed straight
        // up, becomes a failure of the door.
        if (answer != MOKI_OK && DoorAccess::EndOf(door) == nullptr)
          DoorAccess::Fail(door, "Door stopped: the body answered " + std::to_string(answer));
      },
      doorFiles);
}

// --- Life cycle ------------------------------------------------------------

moki_status moki_start_session(moki_door* d) {
  // The pattern of the calls below: the DoorHandle method answers nothing, so reaching the return
  // means that it did not throw. An end inside it skips the return and Guarded supplies the
  // status.
  return Call(d, [&] {
    d->door.StartSession();
    return MOKI_OK;
  });
}

moki_status moki_session_started(moki_door* d, int* started) {
  if (started == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    *started = d->door.SessionStarted() ? 1 : 0;
    return MOKI_OK;
  });
}

moki_status moki_drop_file_argument(moki_door* d, char* buffer, size_t size, size_t* length) {
  return GiveText(d, buffer, size, length, [&] { return d->door.DropFileArgument(); });
}

moki_status moki_add_drop_file_types(moki_door* d, const char* dropFile) {
  return Call(d, [&] {
    // Null stands for no drop file and is passed as an empty text, as a C++ string must not be
    // built from a null pointer.
    d->door.AddDropFileTypes(dropFile ? dropFile : "");
    return MOKI_OK;
  });
}

moki_status moki_halt(moki_door* d, int exitCode) {
  // The lambda has no return statement, so its result type is spelled out and it relies on Halt
  // leaving by an exception. moki_run_error below works the same way.
  return Call(d, [&]() -> moki_status { d->door.Halt(exitCode); });
}

moki_status moki_run_error(moki_door* d, int code, moki_error_address at, const char* detail) {
  return Call(d,
              [&]() -> moki_status { d->door.RunError(code, Address(at), detail ? detail : ""); });
}

moki_status moki_fail(moki_door* d, const char* text) {
  return Call(d, [&] {
    // Here the result of Fail is not thrown, unlike in Answered: the C caller is told MOKI_ENDED
    // and has to return from its body or hook by itself.
    DoorAccess::Fail(d->door, text ? text : "Door stopped by a failure of its own");
    return MOKI_ENDED;
  });
}

// --- Output ----------------------------------------------------------------

moki_status moki_write(moki_door* d, const char* text, size_t length) {
  // Null with a length of 0 is an empty text and is allowed. The text goes by length, so it needs
  // no closing NUL.
  if (text == nullptr && length > 0) return MOKI_BAD_ARGUMENT;
  return Call(d, [&] {
    d->door.Write({text, length});
    return MOKI_OK;
  });
}

moki_status moki_write_line(moki_door* d, const char* text, size_t length) {
  if (text == nullptr && length > 0) return MOKI_BAD_ARGUMENT;
  return Call(d, [&] {
    d->door.WriteLine({text, length});
    return MOKI_OK;
  });
}

moki_status moki_read_line(moki_door* d, char* buffer, size_t size, size_t* length) {
  if (buffer == nullptr) return MOKI_BAD_ARGUMENT;
  // Checked before the line is read: one read is gone once typed.
  if (size < MOKI_LINE_SIZE) return MOKI_TOO_SMALL;
  // If the session ends while the line is being typed, Give is never reached: buffer and *length
  // keep their old contents, so the status must be looked at first.
  return Call(d, [&] { return Give(d->door.ReadLine(), buffer, size, length); });
}

// --- Terminal commands -----------------------------------------------------

moki_status moki_set_foreground(moki_door* d, uint8_t colour) {
  return Call(d, [&] {
    d->door.SetForeground(colour);
    return MOKI_OK;
  });
}

moki_status moki_set_background(moki_door* d, uint8_t colour) {
  return Call(d, [&] {
    d->door.SetBackground(colour);
    return MOKI_OK;
  });
}

moki_status moki_low_intensity(moki_door* d) {
  return Call(d, [&] {
    d->door.LowIntensity();
    return MOKI_OK;
  });
}

moki_status moki_high_intensity(moki_door* d) {
  return Call(d, [&] {
    d->door.HighIntensity();
    return MOKI_OK;
  });
}

moki_status moki_move_cursor(moki_door* d, uint8_t column, uint8_t row) {
  return Call(d, [&] {
    d->door.MoveCursor(column, row);
    return MOKI_OK;
  });
}

moki_status moki_clear_screen(moki_door* d) {
  return Call(d, [&] {
    d->door.ClearScreen();
    return MOKI_OK;
  });
}

moki_status moki_clear_to_eol(moki_door* d) {
  return Call(d, [&] {
    d->door.ClearToEol();
    return MOKI_OK;
  });
}

moki_status moki_send_repeated(moki_door* d, char ch, uint8_t count) {
  return Call(d, [&] {
    d->door.SendRepeated(ch, count);
    return MOKI_OK;
  });
}

// --- Keys and waits --------------------------------------------------------

moki_status moki_poll_input(moki_door* d, int* keyWaiting) {
  // Polling counts as acting, so it answers MOKI_ENDED after an end, and a loop that checks the
  // status stops. The result pointer may be null for a door that polls without caring whether a
  // key waits.
  return Call(d, [&] {
    const bool waiting = d->door.PollInput();
    if (keyWaiting != nullptr) *keyWaiting = waiting ? 1 : 0;
    return MOKI_OK;
  });
}

moki_status moki_get_key(moki_door* d, char* key) {
  if (key == nullptr) return MOKI_BAD_ARGUMENT;
  // *key is written only once GetKey has returned. On MOKI_ENDED it still holds its former value,
  // which must not be taken for a key.
  return Call(d, [&] {
    *key = d->door.GetKey();
    return MOKI_OK;
  });
}

moki_status moki_last_key_local(moki_door* d, int* local) {
  if (local == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    *local = d->door.LastKeyLocal() ? 1 : 0;
    return MOKI_OK;
  });
}

moki_status moki_door_delay(moki_door* d, uint16_t milliseconds) {
  return Call(d, [&] {
    d->door.DoorDelay(milliseconds);
    return MOKI_OK;
  });
}

// --- Services --------------------------------------------------------------

moki_status moki_get_prompt(moki_door* d, uint16_t number, char* buffer, size_t size,
                            size_t* length) {
  return GiveText(d, buffer, size, length, [&] { return d->door.GetPrompt(number); });
}

moki_status moki_chat_enter_text(moki_door* d, char* buffer, size_t size, size_t* length) {
  return GiveText(d, buffer, size, length, [&] { return d->door.ChatEnterText(); });
}

moki_status moki_chat_leave_text(moki_door* d, char* buffer, size_t size, size_t* length) {
  return GiveText(d, buffer, size, length, [&] { return d->door.ChatLeaveText(); });
}

moki_status moki_show_display_file(moki_door* d, const char* name, const char* stopKeys, int paging,
                                   moki_display_outcome* outcome, char* stopKey) {
  if (name == nullptr || outcome == nullptr) return MOKI_BAD_ARGUMENT;
  return Call(d, [&] {
    // A null stopKeys means "sS", while an empty string is passed on as it is. The two are
    // different requests.
    const uint8_t answer = d->door.ShowDisplayFile(name, stopKeys ? stopKeys : "sS", paging != 0);
    // One byte carries two meanings: up to kDisplayAnsweredNo it is an outcome, above that the
    // character of the stop key. An 'S' comes back as 83 and gives MOKI_DISPLAY_STOPPED with
    // *stopKey 'S'; for the other outcomes *stopKey is not touched. The cast needs both
    // enumerations to keep the same numbers.
    if (answer <= DoorHandle::kDisplayAnsweredNo) {
      *outcome = static_cast<moki_display_outcome>(answer);
    } else {
      *outcome = MOKI_DISPLAY_STOPPED;
      if (stopKey != nullptr) *stopKey = static_cast<char>(answer);
    }
    return MOKI_OK;
  });
}

moki_status moki_write_log(moki_door* d, const char* text) {
  if (text == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    d->door.WriteLog(text);
    return MOKI_OK;
  });
}

moki_status moki_set_user_does(moki_door* d, const char* text) {
  if (text == nullptr) return MOKI_BAD_ARGUMENT;
  return Call(d, [&] {
    d->door.SetUserDoes(text);
    return MOKI_OK;
  });
}

moki_status moki_clear_user_does(moki_door* d) {
  return Call(d, [&] {
    d->door.ClearUserDoes();
    return MOKI_OK;
  });
}

moki_status moki_set_page_status(moki_door* d, uint8_t mode) {
  return Call(d, [&] {
    d->door.SetPageStatus(mode);
    return MOKI_OK;
  });
}

moki_status moki_paging_allowed(moki_door* d, int* allowed) {
  if (allowed == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    *allowed = d->door.PagingAllowed() ? 1 : 0;
    return MOKI_OK;
  });
}

moki_status moki_load_limits(moki_door* d, uint16_t security) {
  return Call(d, [&] {
    d->door.LoadLimits(security);
    return MOKI_OK;
  });
}

moki_status moki_flag_text(moki_door* d, uint8_t flags, char* buffer, size_t size, size_t* length) {
  return GiveText(d, buffer, size, length, [&] { return d->door.FlagText(flags); });
}

moki_status moki_format_date(moki_door* d, const char* date, uint8_t format, char* buffer,
                             size_t size, size_t* length) {
  if (date == nullptr) return MOKI_BAD_ARGUMENT;
  return GiveText(d, buffer, size, length, [&] { return d->door.FormatDate(date, format); });
}

moki_status moki_run_external(moki_door* d, const char* commandLine) {
  if (commandLine == nullptr) return MOKI_BAD_ARGUMENT;
  return Call(
      d, [&] { return DoorAccess::RunExternal(d->door, commandLine) ? MOKI_OK : MOKI_REFUSED; });
}

// --- The session -----------------------------------------------------------

moki_status moki_facts(moki_door* d, moki_session_facts* facts) {
  if (facts == nullptr) return MOKI_BAD_ARGUMENT;
  if (!SizeKnown(facts)) return MOKI_BAD_SIZE;
  return Read(d, [&] {
    const moki::SessionFacts f = d->door.Facts();
    moki_session_facts out{};
    // The caller's own size is put into the copy, because the memcpy below overwrites the size
    // field too.
    out.size = facts->size;
    Field(out.user_name, f.userName);
    Field(out.handle, f.handle);
    Field(out.location, f.location);
    out.security = f.security;
    out.time_left = f.timeLeft;
    out.baud_rate = f.baudRate;
    out.screen_length = f.screenLength;
    out.node_number = f.nodeNumber;
    out.local_mode = f.localMode;
    out.ansi_caller = f.ansiCaller;
    out.avatar_caller = f.avatarCaller;
    // Everything is gathered in a local struct and copied last, so an exception on the way leaves
    // the caller's struct as it was.
    std::memcpy(facts, &out, facts->size);
    return MOKI_OK;
  });
}

moki_status moki_program_directory(moki_door* d, char* buffer, size_t size, size_t* length) {
  return GiveText(d, buffer, size, length, [&] { return d->door.ProgramDirectory(); });
}

moki_status moki_start_directory(moki_door* d, char* buffer, size_t size, size_t* length) {
  return GiveText(d, buffer, size, length, [&] { return d->door.StartDirectory(); });
}

moki_status moki_environment(moki_door* d, const char* name, char* buffer, size_t size,
                             size_t* length) {
  if (name == nullptr || buffer == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    const std::optional<std::string> value = d->door.Environment(name);
    // Keeps an unset variable apart from an empty one: unset gives MOKI_NOT_FOUND and leaves
    // *length alone, empty gives MOKI_OK with a length of 0. That extra status is why GiveText is
    // not used.
    if (!value) return MOKI_NOT_FOUND;
    return Give(*value, buffer, size, length);
  });
}

moki_status moki_open_text_file(moki_door* d, const char* path, moki_error_address at,
                                moki_text_file** file) {
  if (path == nullptr || file == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    *file = new moki_text_file{d->door.OpenTextFile(path, Address(at)), d->door};
    return MOKI_OK;
  });
}

moki_status moki_try_open_text_file(moki_door* d, const char* path, moki_text_file** file,
                                    int* dosError) {
  if (path == nullptr || file == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    std::optional<moki::TextFileHandle> opened;
    const int error = DoorAccess::TryOpenTextFile(d->door, path, &opened);
    // Written before the error is sorted, so it is 0 after a success and holds the DOS number
    // otherwise.
    if (dosError != nullptr) *dosError = error;
    // DOS error 2 is "file not found". Others share one status: access denied, 5, gives
    // MOKI_FILE_ERROR, and only *dosError tells it apart. In both cases *file is not written.
    if (error == 2) return MOKI_NOT_FOUND;
    if (error != 0) return MOKI_FILE_ERROR;
    *file = new moki_text_file{std::move(*opened), d->door};
    return MOKI_OK;
  });
}

moki_status moki_text_file_read_line(moki_text_file* file, char* buffer, size_t size,
                                     size_t* length, int* atEnd, moki_error_address at) {
  if (file == nullptr || buffer == nullptr || atEnd == nullptr) return MOKI_BAD_ARGUMENT;
  // Tested before reading, because a line that has been read cannot be fetched again with a larger
  // buffer.
  if (size < MOKI_TEXT_SIZE) return MOKI_TOO_SMALL;
  // A wrapper for this call only, there because Read wants a moki_door. The session's state is
  // reached through the DoorHandle it refers to, so an earlier end is seen through it just the
  // same.
  moki_door handle(file->door);
  return Read(&handle, [&] {
    std::string line;
    const bool got = file->file.ReadLine(&line, Address(at));
    *atEnd = got ? 0 : 1;
    // At the end of the file the status is still MOKI_OK with an empty text, and so it is for an
    // empty line. A reading loop has to stop on *atEnd, not on the status or the length.
    return Give(got ? line : std::string(), buffer, size, length);
  });
}

// Null is allowed, as delete ignores it. A file that was opened must be closed once and not used
// afterwards.
void moki_text_file_close(moki_text_file* file) {
  delete file;
}

moki_status moki_file_exists(moki_door* d, const char* path, int* exists) {
  if (path == nullptr || exists == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    *exists = d->door.FileExists(path) ? 1 : 0;
    return MOKI_OK;
  });
}

moki_status moki_now(moki_door* d, moki_time_of_day* now) {
  if (now == nullptr) return MOKI_BAD_ARGUMENT;
  if (!SizeKnown(now)) return MOKI_BAD_SIZE;
  return Read(d, [&] {
    const moki::TimeOfDay t = d->door.Now();
    // Filled by position, so the values must follow the field order of moki_time_of_day; a field
    // moved there without a change here would mix up the numbers.
    moki_time_of_day out{now->size, t.year,   t.month,  t.day,       t.weekday,
                         t.hour,    t.minute, t.second, t.hundredths};
    std::memcpy(now, &out, now->size);
    return MOKI_OK;
  });
}

moki_status moki_bios_ticks(moki_door* d, uint32_t* ticks) {
  if (ticks == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    *ticks = d->door.BiosTicks();
    return MOKI_OK;
  });
}

moki_status moki_verbatim(const char* text, size_t textLength, char* buffer, size_t size,
                          size_t* length) {
  if ((text == nullptr && textLength > 0) || buffer == nullptr) return MOKI_BAD_ARGUMENT;
  // There is no door to run this through Guarded, yet no exception may cross into C code, so it is
  // caught here. *length is not written in that case, while a buffer that really is too small gets
  // the length needed.
  try {
    return Give(DoorHandle::Verbatim({text, textLength}), buffer, size, length);
  } catch (...) {
    return MOKI_TOO_SMALL;  // no memory for the copy
  }
}

moki_status moki_add_backslash(const char* path, char* buffer, size_t size, size_t* length) {
  if (path == nullptr || buffer == nullptr) return MOKI_BAD_ARGUMENT;
  try {
    return Give(DoorHandle::AddBackslash(path), buffer, size, length);
  } catch (...) {
    return MOKI_TOO_SMALL;
  }
}

// --- Hooks -----------------------------------------------------------------

moki_status moki_hot_key(moki_door* d, uint8_t scanCode, moki_proc** proc) {
  // Scan codes 0 to 150 are accepted; 151 is turned away before the handle is asked.
  // moki_set_hot_key has the same bound, and the two must stay alike.
  if (scanCode > 150) return MOKI_BAD_ARGUMENT;
  moki_proc made{moki_proc::Kind::kHotKey, {}, {}, {}, {}, {}};
  // A null door leaves the procedure empty, and the Read inside Proc then answers
  // MOKI_BAD_ARGUMENT. The other hook getters do the same.
  if (d != nullptr) made.hotKey = d->door.HotKey(scanCode);
  return Proc(d, proc, std::move(made));
}

moki_status moki_time_hook(moki_door* d, moki_proc** proc) {
  moki_proc made{moki_proc::Kind::kTime, {}, {}, {}, {}, {}};
  if (d != nullptr) made.time = d->door.TimeHook();
  return Proc(d, proc, std::move(made));
}

moki_status moki_inactivity_hook(moki_door* d, moki_proc** proc) {
  moki_proc made{moki_proc::Kind::kInactivity, {}, {}, {}, {}, {}};
  if (d != nullptr) made.inactivity = d->door.InactivityHook();
  return Proc(d, proc, std::move(made));
}

moki_status moki_external_run_hook(moki_door* d, moki_proc** proc) {
  moki_proc made{moki_proc::Kind::kExternalRun, {}, {}, {}, {}, {}};
  if (d != nullptr) made.externalRun = d->door.ExternalRunHook();
  return Proc(d, proc, std::move(made));
}

moki_status moki_char_sent_hook(moki_door* d, moki_proc** proc) {
  moki_proc made{moki_proc::Kind::kCharSent, {}, {}, {}, {}, {}};
  if (d != nullptr) made.charSent = d->door.CharSentHook();
  return Proc(d, proc, std::move(made));
}

moki_status moki_proc_call(moki_door* d, moki_proc* proc, moki_hook_args* args) {
  if (proc == nullptr) return MOKI_BAD_ARGUMENT;
  // A hot key takes no arguments, so args may be null for that kind alone. The others read it, and
  // its size must be known first.
  if (proc->kind != moki_proc::Kind::kHotKey) {
    if (args == nullptr) return MOKI_BAD_ARGUMENT;
    if (!SizeKnown(args)) return MOKI_BAD_SIZE;
  }
  // The hook takes C++ strings, which must not be built from null pointers. A door with no
  // parameters to give passes "".
  if (proc->kind == moki_proc::Kind::kExternalRun &&
      (args->program == nullptr || args->parameters == nullptr))
    return MOKI_BAD_ARGUMENT;
  // This lets a new hook call the one it replaced. If the old one ends the session, the exception
  // stops here as MOKI_ENDED; the new hook returns that, and Answered throws the kept end on
  // through the runtime.
  return Call(d, [&] {
    switch (proc->kind) {
      case moki_proc::Kind::kHotKey:
        proc->hotKey();
        break;
      case moki_proc::Kind::kTime:
        proc->time(args->minutes);
        break;
      case moki_proc::Kind::kInactivity:
        // The old hook's verdict is written into the caller's struct. A replacing hook that passes
        // its own args on thus hands the verdict to the runtime without copying it.
        args->disconnect = proc->inactivity(args->minutes) ? 1 : 0;
        break;
      case moki_proc::Kind::kExternalRun:
        proc->externalRun(args->program, args->parameters);
        break;
      case moki_proc::Kind::kCharSent:
        proc->charSent(args->ch);
        break;
    }
    return MOKI_OK;
  });
}

void moki_proc_release(moki_proc* proc) {
  // The procedure may be the last holder of a replaced hook, in which case the user data's release
  // function runs from here.
  delete proc;
}

moki_status moki_set_hot_key(moki_door* d, uint8_t scanCode, moki_hook hook, void* user,
                             moki_release release) {
  auto held = Held(d, hook, user, release);
  if (scanCode > 150) return MOKI_BAD_ARGUMENT;
  return Call(d, [&] {
    DoorHandle::HotKeyProc proc;
    // With a null hook this stays empty and is installed all the same, which clears the slot.
    if (hook != nullptr) {
      // Moving the holder into the wrapper leaves the runtime's copies as its owners. When Call
      // answers without running this lambda, the holder is still the local one and goes on return.
      proc = [h = std::move(held)] {
        moki_hook_args args = Args();
        h->Run(args);
      };
    }
    d->door.SetHotKey(scanCode, std::move(proc));
    return MOKI_OK;
  });
}

moki_status moki_set_time_hook(moki_door* d, moki_hook hook, void* user, moki_release release) {
  auto held = Held(d, hook, user, release);
  return Call(d, [&] {
    DoorHandle::TimeHookProc proc;
    if (hook != nullptr) {
      proc = [h = std::move(held)](uint16_t minutesLeft) {
        moki_hook_args args = Args();
        args.minutes = minutesLeft;
        h->Run(args);
      };
    }
    d->door.SetTimeHook(std::move(proc));
    return MOKI_OK;
  });
}

moki_status moki_set_inactivity_hook(moki_door* d, moki_hook hook, void* user,
                                     moki_release release) {
  auto held = Held(d, hook, user, release);
  return Call(d, [&] {
    DoorHandle::InactivityHookProc proc;
    if (hook != nullptr) {
      proc = [h = std::move(held)](uint16_t idleMinutes) {
        moki_hook_args args = Args();
        args.minutes = idleMinutes;
        h->Run(args);
        // Any value but 0 asks for the disconnect, so a hook need not write exactly 1.
        return args.disconnect != 0;
      };
    }
    d->door.SetInactivityHook(std::move(proc));
    return MOKI_OK;
  });
}

moki_status moki_set_external_run_hook(moki_door* d, moki_hook hook, void* user,
                                       moki_release release) {
  auto held = Held(d, hook, user, release);
  return Call(d, [&] {
    DoorHandle::ExternalRunHookProc proc;
    if (hook != nullptr) {
      proc = [h = std::move(held)](const std::string& program, const std::string& parameters) {
        moki_hook_args args = Args();
        // Both pointers lead into the runtime's strings and hold only while the hook runs; a hook
        // that wants the texts later has to copy them.
        args.program = program.c_str();
        args.parameters = parameters.c_str();
        h->Run(args);
      };
    }
    d->door.SetExternalRunHook(std::move(proc));
    return MOKI_OK;
  });
}

moki_status moki_set_char_sent_hook(moki_door* d, moki_hook hook, void* user,
                                    moki_release release) {
  auto held = Held(d, hook, user, release);
  return Call(d, [&] {
    DoorHandle::CharSentHookProc proc;
    if (hook != nullptr) {
      proc = [h = std::move(held)](char ch) {
        moki_hook_args args = Args();
        args.ch = ch;
        h->Run(args);
      };
    }
    d->door.SetCharSentHook(std::move(proc));
    return MOKI_OK;
  });
}

// --- BbsTypes --------------------------------------------------------------

moki_status moki_add_bbs_type(moki_door* d, const moki_bbs_type* type, int* index) {
  if (type == nullptr) return MOKI_BAD_ARGUMENT;
  if (!SizeKnown(type)) return MOKI_BAD_SIZE;
  if (type->detect == nullptr || type->write_back == nullptr || type->name == nullptr)
    return MOKI_BAD_ARGUMENT;
  // Inside this function the name hides the helper Held above. It plays the same part, but owns a
  // whole moki_bbs_type, as one user pointer and one release serve both callbacks.
  struct Held {
    moki_door* door;
    moki_bbs_type type;
    Held(moki_door* dd, const moki_bbs_type& t) : door(dd), type(t) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
      if (type.release != nullptr) type.release(type.user);
    }
  };
  moki_bbs_type copy{};
  // The struct is copied, so the caller's own may go once the call returns.
  std::memcpy(&copy, type, type->size);
  // Released at once when it is not taken.
  auto held = std::make_shared<const Held>(d, copy);
  return Call(d, [&] {
    moki::BbsTypeEntry entry;
    // Both callbacks share the one holder, so the user data lives until the last of them is gone.
    // They use held->door, which is why moki_run_door keeps its moki_door past the end of the
    // body.
    entry.detect = [held] {
      // Starts as "no", so a callback that writes nothing is not taken for a match. "Not this
      // type" must be answered as MOKI_OK with 0 here: any error status goes through Answered and
      // ends the door.
      int detected = 0;
      Answered(held->door, held->type.detect(held->door, &detected, held->type.user));
      return detected != 0;
    };
    entry.writeBack = [held] {
      Answered(held->door, held->type.write_back(held->door, held->type.user));
    };
    entry.name = copy.name;
    entry.languageFiles = copy.language_files != 0;
    const int added = d->door.AddBbsType(std::move(entry));
    // A negative answer means no entry was added, and *index is left as it was.
    if (added < 0) return MOKI_FULL;
    if (index != nullptr) *index = added;
    return MOKI_OK;
  });
}

moki_status moki_bbs_type_index(moki_door* d, int* index) {
  if (index == nullptr) return MOKI_BAD_ARGUMENT;
  return Read(d, [&] {
    *index = d->door.BbsTypeIndex();
    return MOKI_OK;
  });
}

moki_status moki_bbs_type_name(moki_door* d, char* buffer, size_t size, size_t* length) {
  return GiveText(d, buffer, size, length, [&] { return d->door.BbsTypeName(); });
}

// --- Kit options -----------------------------------------------------------

moki_status moki_options(moki_door* d, moki_kit_options* options) {
  if (options == nullptr) return MOKI_BAD_ARGUMENT;
  if (!SizeKnown(options)) return MOKI_BAD_SIZE;
  return Read(d, [&] {
    const moki::KitOptions o = d->door.Options();
    moki_kit_options out{};
    out.size = options->size;
    out.show_language_warnings = o.showLanguageWarnings;
    out.use_prompt_colours = o.usePromptColours;
    Field(out.default_prompt_file, o.defaultPromptFile);
    Field(out.display_stop_keys_default, o.displayStopKeysDefault);
    out.display_paging_default = o.displayPagingDefault;
    out.force_clear = o.forceClear;
    out.grave_codes_enabled = o.graveCodesEnabled;
    out.control_codes_enabled = o.controlCodesEnabled;
    out.remote_muted = o.remoteMuted;
    out.status_line_frozen = o.statusLineFrozen;
    out.idle_watch_on = o.idleWatchOn;
    Field(out.pause_keys, o.pauseKeys);
    out.detect_terminal = o.detectTerminal;
    // Only as many bytes as the caller declared are written. A door whose struct stops before
    // detect_terminal gets the fields up to there, and the memory behind its struct is not
    // touched.
    std::memcpy(options, &out, options->size);
    return MOKI_OK;
  });
}

moki_status moki_set_options(moki_door* d, const moki_kit_options* options) {
  if (options == nullptr) return MOKI_BAD_ARGUMENT;
  if (!SizeKnown(options)) return MOKI_BAD_SIZE;
  return Call(d, [&] {
    // The set replaces all options at once: a field left at 0 switches that option off. To change
    // one, a door reads them with moki_options, alters the field and hands the struct back.
    moki::KitOptions o;
    o.showLanguageWarnings = options->show_language_warnings != 0;
    o.usePromptColours = options->use_prompt_colours != 0;
    o.defaultPromptFile = FieldText(options->default_prompt_file);
    o.displayStopKeysDefault = FieldText(options->display_stop_keys_default);
    o.displayPagingDefault = options->display_paging_default != 0;
    o.forceClear = options->force_clear != 0;
    o.graveCodesEnabled = options->grave_codes_enabled != 0;
    o.controlCodesEnabled = options->control_codes_enabled != 0;
    o.remoteMuted = options->remote_muted != 0;
    o.statusLineFrozen = options->status_line_frozen != 0;
    o.idleWatchOn = options->idle_watch_on != 0;
    o.pauseKeys = FieldText(options->pause_keys);
    // A door built before the field was there leaves it as it is.
    o.detectTerminal = options->size > offsetof(moki_kit_options, detect_terminal)
                           ? options->detect_terminal != 0
                           : d->door.Options().detectTerminal;
    d->door.SetOptions(o);
    return MOKI_OK;
  });
}

}  // extern "C"
