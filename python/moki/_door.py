"""The door API for Python: run_door, Door and the end of a session.

Each method of Door is one call of the C interface, its status turned
into Python's terms: the end of the session raises SessionEnded, a wrong
argument TypeError or ValueError, a door used after run_door returned
DoorClosed, a door used from another thread WrongThread.
"""

import ctypes
import dataclasses
import enum
import os
import sys
import threading
import traceback
import weakref

from . import _library as c

MOKI_OK, MOKI_ENDED, MOKI_BAD_ARGUMENT, MOKI_BAD_SIZE, MOKI_TOO_SMALL = 0, 1, 2, 3, 4
MOKI_NOT_FOUND, MOKI_FILE_ERROR, MOKI_REFUSED, MOKI_FULL = 5, 6, 7, 8
MOKI_BUSY, MOKI_CANCELLED, MOKI_NO_ROOM = 9, 10, 11

_lib, LIBRARY_PATH, LIBRARY_VERSION = c.load()
# The calls a door makes most, looked up once.
_write, _write_line = _lib.moki_write, _lib.moki_write_line

TEXT_SIZE = 256
LINE_SIZE = 127

# What show_display_file answers besides the key that stopped a display.
DISPLAY_SENT_TO_END = 0
DISPLAY_NOT_FOUND = 1
DISPLAY_ANSWERED_NO = 2
_DISPLAY_STOPPED = 3

# Scan codes of the sysop's keys free for a door's own hot keys.
SCAN_ALT_C, SCAN_ALT_D, SCAN_ALT_E, SCAN_ALT_K, SCAN_ALT_T, SCAN_ALT_U = 46, 32, 18, 37, 20, 22


class SessionEnded(BaseException):
    """The session is over: the caller hung up, the time is up, the sysop
    ended it, an end signal came, or the door called halt.

    Raised by the call of the Door that met the end. It derives from
    BaseException, so `except Exception` never catches it: let it unwind
    the body (finally and with blocks run); the session is then written
    back. Calls made while it unwinds do nothing and raise nothing.
    """


class DoorClosed(RuntimeError):
    """The Door was used after run_door returned."""


class WrongThread(RuntimeError):
    """The Door was used from a thread other than the one running the door."""


class MokiError(RuntimeError):
    """The library refused a call (its status and text are in the message)."""

    def __init__(self, call, status):
        text = _lib.moki_status_text(status).decode("ascii", "replace")
        super().__init__(f"{call}: {text}")
        self.status = status


class FileError(MokiError):
    """A shared data file could not be opened or written."""


class Busy(FileError):
    """Another node held a shared data file's lock past the wait (two
    seconds): nothing was done; try again later."""


class NoRoom(ValueError):
    """A field or menu does not fit the screen at the cursor or place asked."""


class Colour(enum.IntEnum):
    """The sixteen PC colours; the first eight also as backgrounds."""

    BLACK = 0
    BLUE = 1
    GREEN = 2
    CYAN = 3
    RED = 4
    MAGENTA = 5
    BROWN = 6
    LIGHT_GREY = 7
    DARK_GREY = 8
    LIGHT_BLUE = 9
    LIGHT_GREEN = 10
    LIGHT_CYAN = 11
    LIGHT_RED = 12
    LIGHT_MAGENTA = 13
    YELLOW = 14
    WHITE = 15


class Terminal(enum.IntEnum):
    """What the caller's terminal takes, as detect_terminal found it."""

    PLAIN = 0
    ANSI = 1
    AVATAR = 2  # takes ANSI too


class PageOutcome(enum.IntEnum):
    """What became of a page."""

    ANSWERED = 0      # the sysop answered with Alt-C; the chat is over
    NOT_ANSWERED = 1  # the rings ran out; the wants-chat flag stays set
    NOT_ALLOWED = 2   # paging is off or outside its hours, or not possible now


class PageRefusal(enum.IntEnum):
    """Why a page was not allowed."""

    NONE = 0
    OFF = 1            # off for every node
    OUTSIDE_HOURS = 2  # by the paging hours, and not now


@dataclasses.dataclass(frozen=True)
class PageResult:
    """A page's outcome, why it was refused, and today's paging hours
    ("HH:MM", "" when never set)."""

    outcome: PageOutcome
    refusal: PageRefusal = PageRefusal.NONE
    hours_start: str = ""
    hours_end: str = ""


@dataclasses.dataclass(frozen=True)
class BbsPlaces:
    """Where the call's BBS keeps things, each a directory ending in a
    separator, or "" where this BBS has none; drop_file the drop file read
    ("" on RemoteAccess)."""

    system_directory: str
    node_directory: str
    program_directory: str
    language_text_directory: str
    text_directory: str
    drop_file: str


# The rings a page gives the sysop when the door has no reason to choose.
PAGE_RINGS = 15

# What an input field takes.
_CHAR_CLASSES = {"printable": 0, "digits": 1, "letters": 2, "alphanumeric": 3}


def encode(text, what="text"):
    """A text as the C interface takes it: str in code page 437 (a
    character it lacks becomes "?"), bytes as they stand."""
    if isinstance(text, str):
        # ASCII is CP437's lower half, and its encoder is a copy.
        if text.isascii():
            return text.encode("ascii")
        return text.encode("cp437", "replace")
    if isinstance(text, (bytes, bytearray, memoryview)):
        return bytes(text)
    raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")


def decode(data):
    return data.decode("cp437")


def _number(value, low, high, what):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{what} must be {low} to {high}, not {value}")
    return value


def _char(value, what):
    data = encode(value, what)
    if len(data) != 1:
        raise ValueError(f"{what} must be one character, not {len(data)}")
    return data


def _unwinding_end():
    return isinstance(sys.exc_info()[1], SessionEnded)


def _exception_text(error):
    """One line for the log: the exception and where it was raised."""
    where = ""
    frames = traceback.extract_tb(error.__traceback__)
    if frames:
        last = frames[-1]
        where = f" ({os.path.basename(last.filename)} line {last.lineno})"
    message = str(error)
    name = type(error).__name__
    return f"Door stopped by an exception: {name}: {message}{where}" if message else \
        f"Door stopped by an exception: {name}{where}"


def _fail(handle, error):
    """A Python exception out of the door's code: the end as run-time error
    217 with its text in the log and told to the sysop."""
    if isinstance(error, SystemExit) and isinstance(error.code, int) and \
            not isinstance(error.code, bool):
        _lib.moki_halt(handle, error.code)  # sys.exit(n) in a door is its exit code
        return
    if isinstance(error, SystemExit) and error.code is None:
        return
    text = _exception_text(error).encode("cp437", "replace")
    _lib.moki_fail(handle, text)


# --- Hooks -------------------------------------------------------------------

# The Python procedures the runtime holds, by the number given it as user
# data; the runtime's release takes each out again.
_held = {}
_held_lock = threading.Lock()
_next_hold = [1]


def _hold(entry):
    with _held_lock:
        key = _next_hold[0]
        _next_hold[0] += 1
        _held[key] = entry
    return key


@c.RELEASE
def _release(user):
    with _held_lock:
        _held.pop(user or 0, None)


class _HookEntry:
    __slots__ = ("door", "call", "kind", "thunk")

    def __init__(self, door, call, kind):
        self.door, self.call, self.kind = door, call, kind
        self.thunk = None


def _run_hook(handle, args, user):
    entry = _held.get(user or 0)
    if entry is None:
        return MOKI_OK
    try:
        a = args.contents
        if entry.kind == "hot_key":
            entry.call()
        elif entry.kind == "time":
            entry.call(a.minutes)
        elif entry.kind == "inactivity":
            a.disconnect = 1 if entry.call(a.minutes) else 0
        elif entry.kind == "external_run":
            entry.call(decode(a.program or b""), decode(a.parameters or b""))
        elif entry.kind == "char_sent":
            entry.call(decode(a.ch))
        return MOKI_OK
    except SessionEnded:
        return MOKI_ENDED
    except BaseException as error:  # noqa: B036 - the door ends on any of them
        _fail(handle, error)
        return MOKI_ENDED


_hook_thunk = c.HOOK(_run_hook)


def _run_guarded(handle, user, call):
    entry = _held.get(user or 0)
    if entry is None:
        return MOKI_OK
    try:
        call(entry)
        return MOKI_OK
    except SessionEnded:
        return MOKI_ENDED
    except BaseException as error:  # noqa: B036 - the door ends on any of them
        _fail(handle, error)
        return MOKI_ENDED


@c.DETECT
def _detect_thunk(handle, detected, user):
    def detect(entry):
        detected[0] = 1 if entry.call[0]() else 0
    return _run_guarded(handle, user, detect)


@c.WRITE_BACK
def _write_back_thunk(handle, user):
    return _run_guarded(handle, user, lambda entry: entry.call[1]())


# --- The door ----------------------------------------------------------------


class SessionFacts:
    """What the session record says of the call, read when asked."""

    __slots__ = ("user_name", "handle", "location", "security", "time_left", "baud_rate",
                 "screen_length", "node_number", "local_mode", "ansi_caller", "avatar_caller")

    def __init__(self, **fields):
        for name in self.__slots__:
            setattr(self, name, fields[name])

    def __repr__(self):
        inner = ", ".join(f"{n}={getattr(self, n)!r}" for n in self.__slots__)
        return f"SessionFacts({inner})"


class TimeOfDay:
    """A moment of local time (weekday 0 is Sunday)."""

    __slots__ = ("year", "month", "day", "weekday", "hour", "minute", "second", "hundredths")

    def __init__(self, **fields):
        for name in self.__slots__:
            setattr(self, name, fields[name])

    def __repr__(self):
        inner = ", ".join(f"{n}={getattr(self, n)!r}" for n in self.__slots__)
        return f"TimeOfDay({inner})"


class Door:
    """The door's handle on the runtime, given to the body by run_door.

    Text is str (sent in code page 437; a character it lacks goes as "?")
    or bytes as they stand; embedded codes act on the way out (^F A, the
    caller's name, is "\\x06A"). Texts handed back are str decoded from
    code page 437. Any call that writes, reads a key or waits may meet the
    end of the session and raise SessionEnded. Call it from the door's own
    thread, and only while run_door runs.
    """

    def __init__(self, handle):
        self._handle = handle
        self._thread = threading.get_ident()
        self._files = weakref.WeakSet()  # closed at the body's end
        self._windows = []  # open windows, the last opened last

    # Every call goes through here: the handle still open, the right thread.
    def _h(self):
        if self._handle is None:
            raise DoorClosed("the door has ended: a Door is used only inside run_door's body")
        if threading.get_ident() != self._thread:
            raise WrongThread("a Door is used only from the thread that runs the door")
        return self._handle

    def _check(self, call, status):
        """True when the call answered OK; the end raised unless it unwinds."""
        if status == MOKI_OK:
            return True
        if status == MOKI_ENDED:
            if _unwinding_end():
                return False
            raise SessionEnded()
        if status in (MOKI_NOT_FOUND, MOKI_FILE_ERROR):
            return False
        if status == MOKI_BAD_ARGUMENT:
            raise ValueError(f"{call}: {_lib.moki_status_text(status).decode()}")
        raise MokiError(call, status)

    def _text(self, call, *args):
        """A text the C interface hands back, with a bigger buffer when needed."""
        function = getattr(_lib, call)
        size = TEXT_SIZE
        for _ in range(2):
            buffer = ctypes.create_string_buffer(size)
            length = ctypes.c_size_t(0)
            status = function(self._h(), *args, buffer, size, ctypes.byref(length))
            if status == MOKI_TOO_SMALL:
                size = length.value + 1
                continue
            if not self._check(call, status):
                return None
            return decode(buffer.raw[:length.value])
        raise MokiError(call, MOKI_TOO_SMALL)

    def _do(self, call, *args):
        return self._check(call, getattr(_lib, call)(self._h(), *args))

    def _flag(self, call, *args):
        out = ctypes.c_int(0)
        if not self._check(call, getattr(_lib, call)(self._h(), *args, ctypes.byref(out))):
            return False
        return out.value != 0

    # --- Life cycle --------------------------------------------------------

    def start_session(self):
        """Takes the call over from the BBS: finds it, reads its files and the
        drop files, opens the caller's line and clears both screens. The first
        call of a door; a second does nothing. Raises SessionEnded when no
        usable BBS is found or the line cannot be opened."""
        self._do("moki_start_session")

    def session_started(self):
        """True once start_session has found the BBS."""
        return self._flag("moki_session_started")

    def drop_file_argument(self):
        """The drop file the BBS named on the command line, or ""."""
        return self._text("moki_drop_file_argument") or ""

    def add_drop_file_types(self, drop_file=""):
        """Adds DOOR32.SYS, DOOR.SYS and DORINFO1.DEF to the BBS types, read
        from drop_file or, when empty, from the node directory. Before
        start_session."""
        self._do("moki_add_drop_file_types", encode(drop_file, "drop_file"))

    def halt(self, exit_code=0):
        """Ends the session with an exit code for the BBS: raises SessionEnded."""
        _number(exit_code, 0, 255, "exit_code")
        self._do("moki_halt", exit_code)
        raise SessionEnded()

    def run_error(self, code, detail="", module=0, line=0):
        """Ends the session as run-time error `code` (2 file not found, ...),
        logged at MMMM:LLLL from module and line: raises SessionEnded."""
        _number(code, 0, 255, "code")
        at = c.ErrorAddress(_number(module, 0, 65535, "module"), _number(line, 0, 65535, "line"))
        self._do("moki_run_error", code, at, encode(detail, "detail"))
        raise SessionEnded()

    def fail(self, text):
        """Ends the session as run-time error 217 with `text` logged and told
        to the sysop: the door's own failure. Raises SessionEnded."""
        self._do("moki_fail", encode(text))
        raise SessionEnded()

    # --- The output channel ------------------------------------------------

    def write(self, text):
        """Writes to the caller and the local screen; embedded codes act. Each
        write polls input once, so a door that only writes stays alive."""
        data = encode(text)
        status = _write(self._h(), data, len(data))
        if status != MOKI_OK:
            self._check("moki_write", status)

    def write_line(self, text=""):
        """The same with CR LF after it."""
        data = encode(text)
        status = _write_line(self._h(), data, len(data))
        if status != MOKI_OK:
            self._check("moki_write_line", status)

    def read_line(self):
        """One line typed at either end, echoed to both, without its line end;
        at most 126 characters. "" when the session ends while it unwinds."""
        buffer = ctypes.create_string_buffer(LINE_SIZE)
        length = ctypes.c_size_t(0)
        status = _lib.moki_read_line(self._h(), buffer, LINE_SIZE, ctypes.byref(length))
        if not self._check("moki_read_line", status):
            return ""
        return decode(buffer.raw[:length.value])

    # --- Terminal commands: both screens, in the caller's emulation --------

    def set_foreground(self, colour):
        """The text colour, 0 to 15; 16 to 31 blink."""
        self._do("moki_set_foreground", _number(colour, 0, 31, "colour"))

    def set_background(self, colour):
        """The background colour, 0 to 7."""
        self._do("moki_set_background", _number(colour, 0, 7, "colour"))

    def low_intensity(self):
        """The text colour's dark form."""
        self._do("moki_low_intensity")

    def high_intensity(self):
        """The text colour's bright form."""
        self._do("moki_high_intensity")

    def move_cursor(self, column, row):
        """Moves the cursor to column 1-80, row 1-25."""
        self._do("moki_move_cursor", _number(column, 1, 80, "column"), _number(row, 1, 25, "row"))

    def clear_screen(self):
        """Clears both screens (and shows node messages waiting)."""
        self._do("moki_clear_screen")

    def clear_to_eol(self):
        """Clears from the cursor to the end of its row."""
        self._do("moki_clear_to_eol")

    def send_repeated(self, ch, count):
        """Sends one character `count` (0-255) times."""
        self._do("moki_send_repeated", _char(ch, "ch"), _number(count, 0, 255, "count"))

    # --- Keys and waits ----------------------------------------------------

    def poll_input(self):
        """Does the background work once; True when a key is waiting."""
        return self._flag("moki_poll_input")

    def get_key(self):
        """Waits for a key from either end, as a one-character str. An extended
        key comes as "\\0", then its scan code as a character."""
        key = ctypes.create_string_buffer(1)
        if not self._check("moki_get_key", _lib.moki_get_key(self._h(), key)):
            return "\0"
        return decode(key.raw)

    def last_key_local(self):
        """True when the key get_key answered last came from the sysop."""
        return self._flag("moki_last_key_local")

    def door_delay(self, milliseconds):
        """Waits 0-65535 ms, keeping the session alive: the time charged, hot
        keys answered."""
        self._do("moki_door_delay", _number(milliseconds, 0, 65535, "milliseconds"))

    # --- Services of the BBS -----------------------------------------------

    def get_prompt(self, number):
        """Prompt `number` of the caller's language ("" when there is none)."""
        return self._text("moki_get_prompt", _number(number, 0, 65535, "number")) or ""

    def chat_enter_text(self):
        """The BBS's text for the start of a sysop chat."""
        return self._text("moki_chat_enter_text") or ""

    def chat_leave_text(self):
        """The BBS's text for the end of a sysop chat."""
        return self._text("moki_chat_leave_text") or ""

    def show_display_file(self, name, stop_keys="sS", paging=True):
        """Shows display file `name` (no extension: the form for the caller's
        terminal is chosen) from the language's, the program's, the current
        and the BBS's text directory. Answers DISPLAY_SENT_TO_END,
        DISPLAY_NOT_FOUND, DISPLAY_ANSWERED_NO (No at the More prompt), or
        the stop key that ended it, as a one-character str."""
        outcome = ctypes.c_int(DISPLAY_NOT_FOUND)
        key = ctypes.create_string_buffer(1)
        status = _lib.moki_show_display_file(self._h(), encode(name, "name"),
                                             encode(stop_keys, "stop_keys"),
                                             1 if paging else 0, ctypes.byref(outcome), key)
        if not self._check("moki_show_display_file", status):
            return DISPLAY_NOT_FOUND
        if outcome.value == _DISPLAY_STOPPED:
            return decode(key.raw)
        return outcome.value

    def write_log(self, text):
        """One line in the BBS's system log (nowhere before start_session)."""
        self._do("moki_write_log", encode(text))

    def set_user_does(self, text):
        """This node's who's-online activity text."""
        self._do("moki_set_user_does", encode(text))

    def clear_user_does(self):
        """Removes this node's who's-online activity text."""
        self._do("moki_clear_user_does")

    def set_page_status(self, mode):
        """Paging for all nodes: 1 by the paging hours, 2 off, 3 on."""
        self._do("moki_set_page_status", _number(mode, 1, 3, "mode"))

    def paging_allowed(self):
        """Whether the caller may page the sysop now."""
        return self._flag("moki_paging_allowed")

    def load_limits(self, security):
        """Gives the caller security level `security` with its LIMITS.RA
        time and download limits."""
        self._do("moki_load_limits", _number(security, 0, 65535, "security"))

    def flag_text(self, flags):
        """"X" for each set bit of a flag byte, "-" for a clear one, bit 0 first."""
        return self._text("moki_flag_text", _number(flags, 0, 255, "flags")) or ""

    def format_date(self, date, format=0):
        """A date of the session record (MM-DD-YY) in format 1 DD-MM-YY, 2
        MM-DD-YY, 3 YY-MM-DD or 4 DD-Mmm-YY; 0 the caller's own choice."""
        return self._text("moki_format_date", encode(date, "date"),
                          _number(format, 0, 4, "format")) or ""

    def run_external(self, command_line):
        """Runs a command line (star codes replaced) with the session handed
        over and taken back. Raises MokiError when refused (before the session,
        inside a hook that may not)."""
        self._do("moki_run_external", encode(command_line, "command_line"))

    # --- The session -------------------------------------------------------

    def facts(self):
        """What the session record says of the call, as SessionFacts."""
        f = c.SessionFactsStruct()
        f.size = ctypes.sizeof(f)
        self._check("moki_facts", _lib.moki_facts(self._h(), ctypes.byref(f)))
        return SessionFacts(
            user_name=decode(f.user_name), handle=decode(f.handle), location=decode(f.location),
            security=f.security, time_left=f.time_left, baud_rate=f.baud_rate,
            screen_length=f.screen_length, node_number=f.node_number,
            local_mode=bool(f.local_mode), ansi_caller=bool(f.ansi_caller),
            avatar_caller=bool(f.avatar_caller))

    def program_directory(self):
        """The door's own directory, with a separator at its end."""
        return self._text("moki_program_directory") or ""

    def start_directory(self):
        """The directory the door started in (the node's), with a separator."""
        return self._text("moki_start_directory") or ""

    def environment(self, name):
        """An environment variable's value, or None when it is not set."""
        return self._text("moki_environment", encode(name, "name"))

    def file_exists(self, path):
        """Whether a file or directory is at the path (case ignored where no
        exact match is there, as the BBS's files are found)."""
        return self._flag("moki_file_exists", encode(path, "path"))

    def open_text_file(self, path, module=0, line=0):
        """Opens a text file of the door's own, as a TextFile; one that cannot
        be opened ends the session as a run-time error (2 when it is not
        there) at MMMM:LLLL from module and line."""
        at = c.ErrorAddress(_number(module, 0, 65535, "module"), _number(line, 0, 65535, "line"))
        handle = ctypes.c_void_p(None)
        status = _lib.moki_open_text_file(self._h(), encode(path, "path"), at,
                                          ctypes.byref(handle))
        self._check("moki_open_text_file", status)
        return TextFile(self, handle.value)

    def try_open_text_file(self, path):
        """The same for a file that may be missing: (TextFile, 0), or (None,
        the DOS error number) when it cannot be opened (2: not there)."""
        handle = ctypes.c_void_p(None)
        error = ctypes.c_int(0)
        status = _lib.moki_try_open_text_file(self._h(), encode(path, "path"),
                                              ctypes.byref(handle), ctypes.byref(error))
        if not self._check("moki_try_open_text_file", status):
            return None, error.value or 2
        return TextFile(self, handle.value), 0

    def now(self):
        """The local time, as TimeOfDay."""
        t = c.TimeOfDayStruct()
        t.size = ctypes.sizeof(t)
        self._check("moki_now", _lib.moki_now(self._h(), ctypes.byref(t)))
        return TimeOfDay(**{n: getattr(t, n) for n in TimeOfDay.__slots__})

    def bios_ticks(self):
        """18.2 ticks a second since midnight."""
        ticks = ctypes.c_uint32(0)
        self._check("moki_bios_ticks", _lib.moki_bios_ticks(self._h(), ctypes.byref(ticks)))
        return ticks.value

    @staticmethod
    def verbatim(text):
        """Text to write as it stands: grave accents doubled and control
        characters dropped, so what a caller typed acts as no code."""
        data = encode(text)
        size = len(data) * 2 + 1
        buffer = ctypes.create_string_buffer(size)
        length = ctypes.c_size_t(0)
        if _lib.moki_verbatim(data, len(data), buffer, size, ctypes.byref(length)) != MOKI_OK:
            return ""
        return decode(buffer.raw[:length.value])

    @staticmethod
    def add_backslash(path):
        """A directory with a separator after it ("/" for a host path, "\\"
        for a DOS path; none after a drive or an empty text)."""
        data = encode(path, "path")
        size = len(data) + 2
        buffer = ctypes.create_string_buffer(size)
        length = ctypes.c_size_t(0)
        if _lib.moki_add_backslash(data, buffer, size, ctypes.byref(length)) != MOKI_OK:
            return decode(data)
        return decode(buffer.raw[:length.value])

    # --- Hooks -------------------------------------------------------------
    # A hook is a Python callable run on the door's thread inside whatever
    # call of the door was under way. An exception out of it ends the door
    # as one out of the body does. None empties the slot. The getters answer
    # the slot's procedure (the runtime's default, say) as a callable, or
    # None for an empty slot, to call from a door's own.

    def _set_hook(self, kind, setter, proc, *first):
        handle = self._h()
        if proc is None:
            self._check(setter, getattr(_lib, setter)(handle, *first, c.HOOK(), None, c.RELEASE()))
            return
        if not callable(proc):
            raise TypeError(f"a hook must be callable, not {type(proc).__name__}")
        key = _hold(_HookEntry(self, proc, kind))
        # The runtime releases the entry (at once, when it does not take it).
        self._check(setter, getattr(_lib, setter)(handle, *first, _hook_thunk, key, _release))

    def _get_hook(self, getter, *first):
        proc = ctypes.c_void_p(None)
        if not self._check(getter, getattr(_lib, getter)(self._h(), *first, ctypes.byref(proc))):
            return None
        if not proc.value:
            return None
        return _Proc(self, proc.value)

    def set_hot_key(self, scan_code, proc):
        """Runs proc() when the sysop presses the key of `scan_code` (0-150;
        SCAN_ALT_C and the others are free for a door's own)."""
        self._set_hook("hot_key", "moki_set_hot_key", proc,
                       _number(scan_code, 0, 150, "scan_code"))

    def hot_key(self, scan_code):
        """The procedure of a hot-key slot, callable with no argument."""
        return self._get_hook("moki_hot_key", _number(scan_code, 0, 150, "scan_code"))

    def set_time_hook(self, proc):
        """proc(minutes_left) runs as the caller's time runs short."""
        self._set_hook("time", "moki_set_time_hook", proc)

    def time_hook(self):
        """The time hook's procedure, callable with minutes left."""
        return self._get_hook("moki_time_hook")

    def set_inactivity_hook(self, proc):
        """proc(idle_minutes) runs as the keyboard stays idle; a true answer
        hangs the caller up."""
        self._set_hook("inactivity", "moki_set_inactivity_hook", proc)

    def inactivity_hook(self):
        """The inactivity hook's procedure: callable with idle minutes,
        answering True to hang up."""
        return self._get_hook("moki_inactivity_hook")

    def set_external_run_hook(self, proc):
        """proc(program, parameters) runs a command line's *M program."""
        self._set_hook("external_run", "moki_set_external_run_hook", proc)

    def external_run_hook(self):
        """The external-run hook's procedure, callable with program and parameters."""
        return self._get_hook("moki_external_run_hook")

    def set_char_sent_hook(self, proc):
        """proc(ch) runs for every character on its way to the caller."""
        self._set_hook("char_sent", "moki_set_char_sent_hook", proc)

    def char_sent_hook(self):
        """The character-sent hook's procedure, callable with a character."""
        return self._get_hook("moki_char_sent_hook")

    # --- BBS types ---------------------------------------------------------

    def add_bbs_type(self, detect, write_back, name, language_files=True):
        """Adds a kind of BBS after those there (at most 20), before
        start_session: detect() answers True when its BBS started the door,
        write_back() hands the call back at the end. language_files False:
        its BBS keeps no Language.Ra. Answers its number, or -1 when full."""
        if not callable(detect) or not callable(write_back):
            raise TypeError("detect and write_back must be callable")
        data = encode(name, "name")
        if not 0 < len(data) <= 16:
            raise ValueError("name must be 1 to 16 characters")
        key = _hold(_HookEntry(self, (detect, write_back), "bbs_type"))
        entry = c.BbsTypeStruct(ctypes.sizeof(c.BbsTypeStruct), _detect_thunk, _write_back_thunk,
                                key, _release, data, 1 if language_files else 0)
        index = ctypes.c_int(-1)
        status = _lib.moki_add_bbs_type(self._h(), ctypes.byref(entry), ctypes.byref(index))
        if status == MOKI_FULL:
            return -1
        self._check("moki_add_bbs_type", status)
        return index.value

    def bbs_type_index(self):
        """The BBS type detected: 0 RemoteAccess."""
        index = ctypes.c_int(0)
        self._check("moki_bbs_type_index", _lib.moki_bbs_type_index(self._h(), ctypes.byref(index)))
        return index.value

    def bbs_type_name(self):
        """The name of the BBS type detected."""
        return self._text("moki_bbs_type_name") or ""


    # --- Kit options -------------------------------------------------------

    def options(self):
        """The kit options, as KitOptions."""
        o = c.KitOptionsStruct()
        o.size = ctypes.sizeof(o)
        self._check("moki_options", _lib.moki_options(self._h(), ctypes.byref(o)))
        return KitOptions(**{name: (decode(getattr(o, name)) if name in KitOptions._TEXTS
                                    else bool(getattr(o, name))) for name in KitOptions.__slots__})

    def set_options(self, options):
        """Sets the kit options from a KitOptions (change the one options()
        answered)."""
        if not isinstance(options, KitOptions):
            raise TypeError(f"options must be a moki.KitOptions, not {type(options).__name__}")
        o = c.KitOptionsStruct()
        o.size = ctypes.sizeof(o)
        for name in KitOptions.__slots__:
            value = getattr(options, name)
            if name in KitOptions._TEXTS:
                data = encode(value, name)
                if len(data) > 255:
                    raise ValueError(f"{name} must be at most 255 characters")
                setattr(o, name, data)
            else:
                setattr(o, name, 1 if value else 0)
        self._do("moki_set_options", ctypes.byref(o))

    # --- Door services -----------------------------------------------------

    def print(self, format, *args, **kwargs):
        """format.format(*args, **kwargs) written as write writes it (its
        codes act: a caller's text goes through verbatim first)."""
        if not isinstance(format, str):
            raise TypeError(f"format must be str, not {type(format).__name__}")
        self.write(format.format(*args, **kwargs))

    def set_colours(self, foreground, background=Colour.BLACK):
        """Foreground (a Colour, 0-15) and background (0-7) at once."""
        self._do("moki_set_colours", _number(foreground, 0, 15, "foreground"),
                 _number(background, 0, 7, "background"))

    def draw_box(self, column, row, width, height, double=False, title="", colour=7):
        """A box with its top left corner at (column, row), at least 2 by 2,
        in single or double lines, its inside cleared, `title` centred in the
        top line (shown as it is), in colour (foreground + 16 * background).
        False, with nothing drawn, for a caller with a plain terminal;
        ValueError for a box off the 80 by 25 screen (rows 24 and 25 are the
        status line's while it shows)."""
        box = self._box(column, row, width, height, double, title, colour)
        status = _lib.moki_draw_box(self._h(), ctypes.byref(box))
        if status == MOKI_REFUSED:
            return False
        return self._check("moki_draw_box", status)

    def window(self, column, row, width, height, double=False, title="", colour=7):
        """A box drawn as draw_box draws it over a region that is put back on
        both screens (cursor and colour too) when the window closes: at the
        end of a with block, or by its close(). Close the last opened first.
        For a plain caller nothing is drawn and window.opened is False.

            with door.window(20, 5, 40, 6, double=True, title="Help"):
                door.move_cursor(22, 7)
                door.write("Press a key.")
                door.get_key()
        """
        box = self._box(column, row, width, height, double, title, colour)
        handle = ctypes.c_void_p(None)
        status = _lib.moki_window_open(self._h(), ctypes.byref(box), ctypes.byref(handle))
        if status == MOKI_REFUSED or not self._check("moki_window_open", status):
            return Window(self, None)
        return Window(self, handle.value)

    @staticmethod
    def _box(column, row, width, height, double, title, colour):
        _number(column, 1, 80, "column")
        _number(row, 1, 25, "row")
        _number(width, 2, 80, "width")
        _number(height, 2, 25, "height")
        if column + width - 1 > 80 or row + height - 1 > 25:
            raise ValueError(f"a box of {width} by {height} at ({column}, {row}) is off the "
                             "80 by 25 screen")
        return c.BoxStruct(ctypes.sizeof(c.BoxStruct), column, row, width, height,
                           1 if double else 0, encode(title, "title"),
                           _number(colour, 0, 255, "colour"))

    def write_paged(self, text, stop_keys="sS"):
        """The door's own text paged as a display file is, with the BBS's More
        prompt at each page's end (codes act). Answers DISPLAY_SENT_TO_END,
        DISPLAY_ANSWERED_NO, or the stop key that ended it as a str."""
        data = encode(text)
        outcome = ctypes.c_int(DISPLAY_SENT_TO_END)
        key = ctypes.create_string_buffer(1)
        status = _lib.moki_write_paged(self._h(), data, len(data), encode(stop_keys, "stop_keys"),
                                       ctypes.byref(outcome), key)
        if not self._check("moki_write_paged", status):
            return DISPLAY_SENT_TO_END
        if outcome.value == _DISPLAY_STOPPED:
            return decode(key.raw)
        return outcome.value

    # Shared data files: each call locks NAME.LCK beside the file, does its
    # work and lets go before it answers; they work also after the end.

    def _file(self, call, status):
        if status == MOKI_OK:
            return True
        if status == MOKI_NOT_FOUND:
            return False
        if status == MOKI_BUSY:
            raise Busy(call, status)
        if status == MOKI_FILE_ERROR:
            raise FileError(call, status)
        return self._check(call, status)

    def append_line(self, path, line):
        """Adds `line` and CR LF at the end of a file shared by every node, in
        one write (the file made when missing): a reader never sees half of
        it. Busy when another node holds the file past the wait, FileError
        when it cannot be written, ValueError for a line holding CR or LF."""
        data = encode(line, "line")
        if b"\r" in data or b"\n" in data:
            raise ValueError("line must not hold CR or LF")
        self._file("moki_append_line", _lib.moki_append_line(self._h(), encode(path, "path"), data))

    def append_record(self, path, record):
        """Adds `record` (bytes, or str in CP437) at the file's end the same way."""
        data = encode(record, "record")
        self._file("moki_append_record",
                   _lib.moki_append_record(self._h(), encode(path, "path"), data, len(data)))

    def read_file(self, path):
        """The whole file as str (CP437, so records come back byte for byte
        with encode("cp437")), read under a shared lock; None when there is no
        such file. Busy and FileError as append_line."""
        data = encode(path, "path")
        size = TEXT_SIZE
        for _ in range(8):  # grown to what it needs, should it grow meanwhile
            buffer = ctypes.create_string_buffer(size)
            length = ctypes.c_size_t(0)
            status = _lib.moki_read_file(self._h(), data, buffer, size, ctypes.byref(length))
            if status == MOKI_TOO_SMALL:
                size = length.value + 1
                continue
            if not self._file("moki_read_file", status):
                return None
            return decode(buffer.raw[:length.value])
        raise MokiError("moki_read_file", MOKI_TOO_SMALL)

    def replace_file(self, path, content):
        """Puts `content` (str or bytes) in the file's place whole: a reader
        sees the old content or the new, never part."""
        data = encode(content, "content")
        self._file("moki_replace_file",
                   _lib.moki_replace_file(self._h(), encode(path, "path"), data, len(data)))

    def update_file(self, path, change):
        """A read-modify-write under the file's exclusive lock: change(content)
        gets the content as str (None for a missing file) and answers the new
        content (str or bytes), or None to leave the file as it is. It runs
        under the lock: no keys and no waits in it. What it raises comes out
        here, the file left alone."""
        if not callable(change):
            raise TypeError(f"change must be callable, not {type(change).__name__}")
        raised = []

        def update(content, length, existed, next_content, _user):
            try:
                data = ctypes.string_at(content, length) if length else b""
                old = decode(data) if existed else None
                new = change(old)
                if new is not None:
                    data = encode(new, "the new content")
                    _lib.moki_content_set(next_content, data, len(data))
                return MOKI_OK
            except BaseException as error:  # noqa: B036 - handed back to the caller
                raised.append(error)
                return MOKI_REFUSED

        thunk = c.UPDATE(update)
        status = _lib.moki_update_file(self._h(), encode(path, "path"), thunk, None)
        if raised:
            raise raised[0]
        self._file("moki_update_file", status)

    def places(self):
        """Where the call's BBS keeps things, as BbsPlaces: the system
        directory (shared by every node), the node's, the program's, the text
        directories, the drop file."""
        p = c.PlacesStruct()
        p.size = ctypes.sizeof(p)
        self._check("moki_places", _lib.moki_places(self._h(), ctypes.byref(p)))
        return BbsPlaces(*(decode(getattr(p, f.name)) for f in dataclasses.fields(BbsPlaces)))

    def adjust_time(self, minutes):
        """Adds minutes to the caller's time left, or takes them when
        negative (-1440 to 1440), as the sysop's keys do; written back at
        the end, the status line follows at once."""
        self._do("moki_adjust_time", _number(minutes, -1440, 1440, "minutes"))

    def flags(self):
        """The caller's flag sets A to D as four ints, a bit a flag (bit 0
        flag 1)."""
        flags = (ctypes.c_uint8 * 4)()
        self._check("moki_flags", _lib.moki_flags(self._h(), flags))
        return list(flags)

    def set_flags(self, flags):
        """Sets the four flag sets A to D from four ints 0-255 (written back
        at the end)."""
        if isinstance(flags, (str, bytes)) or not hasattr(flags, "__len__"):
            raise TypeError(f"flags must be four ints, not {type(flags).__name__}")
        if len(flags) != 4:
            raise ValueError(f"flags must be four ints, not {len(flags)}")
        values = (ctypes.c_uint8 * 4)(*(_number(f, 0, 255, "a flag set") for f in flags))
        self._do("moki_set_flags", values)

    # --- Paging the sysop and the sysop's chat ----------------------------

    def sysop_chat(self):
        """The split-screen chat: the sysop's keys in the top half, the
        caller's in the bottom, the BBS's chat texts on the way in and out;
        Esc at the local keyboard ends it. Redraw the door's screen after.
        False, doing nothing, before start_session, inside the char-sent hook
        or while a chat or page is on."""
        status = _lib.moki_sysop_chat(self._h())
        if status == MOKI_REFUSED:
            return False
        return self._check("moki_sysop_chat", status)

    def page_sysop(self, reason="", rings=PAGE_RINGS):
        """The caller pages the sysop when paging is possible now: the page
        and `reason` on the sysop's status line and in moki-monitor, the
        bell once a second for `rings` (1-60) rings while the caller sees a
        dot a ring; Alt-C answers it with the sysop chat. Answers a
        PageResult; NOT_ALLOWED (nothing shown) with the refusal when paging
        is off or outside its hours, with refusal NONE when it cannot page
        now (before start_session, a page or chat already on)."""
        data = encode(reason, "reason")
        _number(rings, 1, 60, "rings")
        r = c.PageResultStruct()
        r.size = ctypes.sizeof(r)
        status = _lib.moki_page_sysop(self._h(), data, rings, ctypes.byref(r))
        if status == MOKI_REFUSED or not self._check("moki_page_sysop", status):
            return PageResult(PageOutcome.NOT_ALLOWED)
        return PageResult(PageOutcome(r.outcome), PageRefusal(r.refusal), decode(r.hours_start),
                          decode(r.hours_end))

    # --- Input: fields, answers, menus -------------------------------------
    # Each waits for keys from either end while the session goes on. Esc
    # answers None; before start_session and inside the char-sent hook they
    # raise MokiError; a field or menu that does not fit raises NoRoom (a
    # ValueError).

    def _input(self, call, status):
        """False for Esc (or an end while it unwinds), else as _check."""
        if status == MOKI_CANCELLED:
            return False
        if status == MOKI_NO_ROOM:
            raise NoRoom(f"{call}: {_lib.moki_status_text(status).decode()}")
        return self._check(call, status)

    def input_text(self, max_length=40, width=0, char_class="printable", allowed="",
                   upper_case=False, mask="", initial="", colour=0):
        """A line typed into a field at the cursor: at most max_length
        (1-255) characters shown in `width` columns (0: max_length; a longer
        text scrolls), taking char_class ("printable", "digits", "letters",
        "alphanumeric") or, when given, exactly the characters of `allowed`;
        letters upper-cased with upper_case; each shown as `mask` (one
        character, for passwords); starting from `initial`; in colour
        (foreground + 16 * background, 0: the colour in force). Enter answers
        the text, Esc None. The field and the cursor after it must fit on
        the row (NoRoom)."""
        _number(max_length, 1, 255, "max_length")
        _number(width, 0, 255, "width")
        if char_class not in _CHAR_CLASSES:
            raise ValueError(f"char_class must be one of {', '.join(_CHAR_CLASSES)}, "
                             f"not {char_class!r}")
        mask_data = _char(mask, "mask") if mask else b"\0"
        start = encode(initial, "initial")
        if len(start) > max_length:
            raise ValueError(f"initial is longer than max_length {max_length}")
        o = c.InputOptionsStruct(ctypes.sizeof(c.InputOptionsStruct), max_length, width,
                                 _CHAR_CLASSES[char_class], encode(allowed, "allowed"),
                                 1 if upper_case else 0, mask_data, start,
                                 _number(colour, 0, 255, "colour"))
        buffer = ctypes.create_string_buffer(TEXT_SIZE)
        length = ctypes.c_size_t(0)
        status = _lib.moki_input_text(self._h(), ctypes.byref(o), buffer, TEXT_SIZE,
                                      ctypes.byref(length))
        if not self._input("moki_input_text", status):
            return None
        return decode(buffer.raw[:length.value])

    def get_answer(self, keys):
        """Waits for one of `keys` (a letter in either case; other keys are
        passed over) and answers it as `keys` has it: "Y" for a typed y with
        keys "YN"."""
        data = self._keys(keys)
        key = ctypes.create_string_buffer(1)
        if not self._input("moki_get_answer", _lib.moki_get_answer(self._h(), data, key)):
            return ""
        return decode(key.raw)

    def hot_key_menu(self, text, keys):
        """A menu: `text` written (its codes act) until a key of `keys` is
        typed, and that key as `keys` has it."""
        data, key_set = encode(text), self._keys(keys)
        key = ctypes.create_string_buffer(1)
        if not self._input("moki_hot_key_menu",
                           _lib.moki_hot_key_menu(self._h(), data, len(data), key_set, key)):
            return ""
        return decode(key.raw)

    def hot_key_menu_file(self, name, keys):
        """The same from display file `name`, found and shown as
        show_display_file does; None when there is no such file."""
        key_set = self._keys(keys)
        key = ctypes.create_string_buffer(1)
        status = _lib.moki_hot_key_menu_file(self._h(), encode(name, "name"), key_set, key)
        if status == MOKI_NOT_FOUND or not self._input("moki_hot_key_menu_file", status):
            return None
        return decode(key.raw)

    @staticmethod
    def _keys(keys):
        data = encode(keys, "keys")
        if not data or b"\0" in data:
            raise ValueError("keys must be at least one key, and no NUL")
        return data

    def popup_menu(self, title, items, column=0, row=0):
        """A pop-up menu of `items` in a box with `title` at (column, row)
        (0: centred): Up, Down, Home, End and Enter, or an item's hot key ("&"
        marks it, "E&xit"; else its first character). A plain caller gets a
        numbered list. Answers the chosen item's index, or None for Esc;
        what the box covered is put back. NoRoom for a box that does not fit
        above the status line (at most 21 items with it)."""
        if isinstance(items, (str, bytes)):
            raise TypeError("items must be a list of texts, not one text")
        texts = [encode(item, "an item") for item in items]
        if not texts:
            raise ValueError("items must hold at least one item")
        array = (ctypes.c_char_p * len(texts))(*texts)
        o = c.MenuOptionsStruct(ctypes.sizeof(c.MenuOptionsStruct), encode(title, "title"), array,
                                len(texts), _number(column, 0, 80, "column"),
                                _number(row, 0, 25, "row"))
        chosen = ctypes.c_size_t(0)
        if not self._input("moki_popup_menu",
                           _lib.moki_popup_menu(self._h(), ctypes.byref(o), ctypes.byref(chosen))):
            return None
        return chosen.value

    def edit_message(self, max_lines=50, width=79):
        """A message typed line by line from the start of a row, up to
        max_lines (1-255), words wrapped at the margin `width` (10-79):
        Ctrl-Z, or /S alone on a line, saves and answers the lines (a list
        of str); Esc, or /A alone on a line, answers None."""
        _number(max_lines, 1, 255, "max_lines")
        _number(width, 10, 79, "width")
        o = c.EditOptionsStruct(ctypes.sizeof(c.EditOptionsStruct), max_lines, width)
        size = max_lines * (width + 2) + 1
        buffer = ctypes.create_string_buffer(size)
        length = ctypes.c_size_t(0)
        status = _lib.moki_edit_message(self._h(), ctypes.byref(o), buffer, size,
                                        ctypes.byref(length))
        if not self._input("moki_edit_message", status):
            return None
        text = decode(buffer.raw[:length.value])
        return text.split("\r\n") if text else []

    def detect_terminal(self):
        """Asks the caller's terminal what it takes and makes that the
        session's emulation: a Terminal (PLAIN, ANSI, AVATAR). It writes over
        the first columns of the cursor's row: call it on an empty row. A
        local caller is not asked."""
        found = ctypes.c_int(0)
        self._input("moki_detect_terminal",
                    _lib.moki_detect_terminal(self._h(), ctypes.byref(found)))
        return Terminal(found.value)


class KitOptions:
    """The kit options: settings with defaults that a door may change."""

    __slots__ = ("show_language_warnings", "use_prompt_colours", "default_prompt_file",
                 "display_stop_keys_default", "display_paging_default", "force_clear",
                 "grave_codes_enabled", "control_codes_enabled", "remote_muted",
                 "status_line_frozen", "idle_watch_on", "pause_keys", "detect_terminal")
    _TEXTS = ("default_prompt_file", "display_stop_keys_default", "pause_keys")

    def __init__(self, **fields):
        for name in self.__slots__:
            setattr(self, name, fields[name])

    def __repr__(self):
        inner = ", ".join(f"{n}={getattr(self, n)!r}" for n in self.__slots__)
        return f"KitOptions({inner})"


class TextFile:
    """A text file of the door's own, read line by line (CR LF, LF or CR; a
    Ctrl-Z ends it; lines cut to 255 characters). Iterating gives the lines;
    close it, or use it in a with block."""

    def __init__(self, door, handle):
        self._door = door
        self._file = handle
        door._files.add(self)

    def read_line(self, module=0, line=0):
        """The next line without its line end, or None at the end. A read
        error ends the session as a run-time error at module and line."""
        self._door._h()
        if not self._file:
            return None
        at = c.ErrorAddress(_number(module, 0, 65535, "module"), _number(line, 0, 65535, "line"))
        buffer = ctypes.create_string_buffer(TEXT_SIZE)
        length = ctypes.c_size_t(0)
        at_end = ctypes.c_int(1)
        status = _lib.moki_text_file_read_line(self._file, buffer, TEXT_SIZE, ctypes.byref(length),
                                               ctypes.byref(at_end), at)
        if not self._door._check("moki_text_file_read_line", status) or at_end.value:
            return None
        return decode(buffer.raw[:length.value])

    def __iter__(self):
        while True:
            text = self.read_line()
            if text is None:
                return
            yield text

    def close(self):
        """Closes the file (also when it is garbage)."""
        if self._file:
            _lib.moki_text_file_close(self._file)
            self._file = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()


class Window:
    """A region of the screen under a box, put back on both screens by
    close() or at the end of a with block. opened is False when nothing was
    drawn (a plain caller)."""

    def __init__(self, door, handle):
        self._door = door
        self._window = handle
        self.opened = handle is not None
        if handle is not None:
            door._windows.append(self)

    def close(self):
        """Puts the region back (once; later calls do nothing)."""
        if self._window is None:
            return
        door = self._door._h()
        if self._door._windows[-1] is not self:
            raise RuntimeError("close the window opened last first")
        handle, self._window = self._window, None
        self._door._windows.pop()
        status = _lib.moki_window_close(door, handle)
        self._door._check("moki_window_close", status)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class _Proc:
    """A hook's procedure taken out of its slot, released with this object."""

    def __init__(self, door, proc):
        self._door = door
        self._proc = proc

    def __del__(self):
        if self._proc:
            _lib.moki_proc_release(self._proc)
            self._proc = None

    def __call__(self, *arguments):
        args = c.HookArgs()
        args.size = ctypes.sizeof(args)
        keep = []
        if len(arguments) == 1 and isinstance(arguments[0], int):
            args.minutes = _number(arguments[0], 0, 65535, "minutes")
        elif len(arguments) == 1:
            args.ch = _char(arguments[0], "ch")
        elif len(arguments) == 2:
            keep = [encode(arguments[0], "program"), encode(arguments[1], "parameters")]
            args.program, args.parameters = keep
        status = _lib.moki_proc_call(self._door._h(), self._proc, ctypes.byref(args))
        self._door._check("moki_proc_call", status)
        return args.disconnect != 0


# --- Running a door ----------------------------------------------------------


class DoorInfo:
    """What --help and --version tell: the door's name, its version and its
    usage text ("" for a usage line of the runtime's own). door_files, a
    callable taking the Door and answering the paths of the door's own
    files, lets --check read them as the call would."""

    def __init__(self, name, version, usage="", door_files=None):
        self.name = encode(name, "name")
        self.version = encode(version, "version")
        self.usage = encode(usage, "usage")
        if door_files is not None and not callable(door_files):
            raise TypeError("door_files must be callable")
        self.door_files = door_files


_running = threading.local()


def run_door(info, body, argv=None):
    """A door's whole program: answers --help, --version and --check, else
    runs body(door) on the real platform, then the exit handler. Returns
    the exit code for sys.exit. argv defaults to sys.argv.

    A Python exception out of the body (or a hook) ends the door as
    run-time error 217, its text logged and told to the sysop; sys.exit(n)
    inside the body ends it with exit code n.
    """
    if not isinstance(info, DoorInfo):
        raise TypeError(f"info must be a moki.DoorInfo, not {type(info).__name__}")
    if not callable(body):
        raise TypeError("body must be callable with the Door")
    if getattr(_running, "door", None) is not None:
        raise RuntimeError("run_door is already running on this thread")
    arguments = [encode(a, "argument") if not isinstance(a, str) else os.fsencode(a)
                 for a in (sys.argv if argv is None else argv)]
    if not arguments:
        arguments = [info.name]
    argv_c = (ctypes.c_char_p * (len(arguments) + 1))(*arguments, None)

    doors = []

    def run_body(handle, _user):
        door = Door(handle)
        doors.append(door)
        _running.door = door
        try:
            body(door)
        except SessionEnded:
            pass
        except BaseException as error:  # noqa: B036 - every one ends the door
            _fail(handle, error)
        finally:
            # A file still open would outlive the runtime it reads through.
            for file in list(door._files):
                file.close()
            # Windows left open are freed (the last opened first), drawing
            # nothing once the session has ended.
            for window in reversed(door._windows):
                _lib.moki_window_close(handle, window._window)
                window._window = None
            door._windows.clear()
        return 0

    def door_files(handle, path_list, _user):
        door = Door(handle)
        try:
            for path in info.door_files(door):
                _lib.moki_add_path(path_list, encode(path, "path"))
        except BaseException:  # noqa: B036 - --check reads what it got
            pass
        finally:
            door._handle = None
        return 0

    body_thunk = c.BODY(run_body)
    files_thunk = c.DOOR_FILES(door_files) if info.door_files else c.DOOR_FILES()
    c_info = c.DoorInfoStruct(ctypes.sizeof(c.DoorInfoStruct), info.name, info.version,
                              info.usage, files_thunk, None)
    try:
        code = _lib.moki_run_door(ctypes.byref(c_info), len(arguments), argv_c, body_thunk, None)
    finally:
        _running.door = None
        for door in doors:
            door._handle = None
    return code
