"""Finding and loading libmoki.so.3, and the C prototypes the package calls.

The library is looked for in this order: the file MOKI_LIBRARY names, the
one installed with this package (written into _paths.py at install time),
then the dynamic loader's own search path. Its version must be at least
the one this package was written for, with the same major number.
"""

import ctypes
import os

from . import _paths

# The C interface this package binds, and the soname it lives under.
NEEDED_VERSION = (3, 1, 0)
SONAME = "libmoki.so.3"


class LibraryError(ImportError):
    """libmoki.so.3 is missing, or older than this package needs."""

    __module__ = "moki"  # raised at `import moki`, and named so


def _parse_version(text):
    parts = text.split(".")
    try:
        numbers = tuple(int(p) for p in parts[:3])
    except ValueError:
        return None
    return numbers if len(numbers) == 3 else None


def check_version(found_text, needed=NEEDED_VERSION):
    """None when a library of version `found_text` will do, else why not."""
    needed_text = ".".join(str(n) for n in needed)
    found = _parse_version(found_text)
    if found is None:
        return f"its version is {found_text!r}, not one this package reads; it needs {needed_text}"
    if found[0] != needed[0] or found < needed:
        return (f"it is version {found_text}; this package needs {needed_text} or a later "
                f"{needed[0]}.x")
    return None


def candidates():
    """The places tried, in order: (path, where the choice came from)."""
    chosen = os.environ.get("MOKI_LIBRARY")
    if chosen:
        return [(chosen, "MOKI_LIBRARY")]
    places = []
    if _paths.LIBRARY_DIR:
        places.append((os.path.join(_paths.LIBRARY_DIR, SONAME), "the install"))
    places.append((SONAME, "the system's library path"))
    return places


def load():
    """The loaded library, its prototypes set; LibraryError when it cannot be."""
    tried = []
    for path, source in candidates():
        if os.sep in path and not os.path.exists(path):
            tried.append(f"{path} ({source}): not there")
            continue
        try:
            lib = ctypes.CDLL(path)
        except OSError as e:
            tried.append(f"{path} ({source}): {e}")
            continue
        try:
            version_call = lib.moki_version
        except AttributeError:
            raise LibraryError(f"moki: {path} ({source}) has no moki_version: it is older than "
                               f"{'.'.join(map(str, NEEDED_VERSION))}, which this package needs")
        version_call.restype = ctypes.c_char_p
        version_call.argtypes = []
        found = version_call().decode("ascii", "replace")
        problem = check_version(found)
        if problem:
            raise LibraryError(f"moki: {path} ({source}): {problem}")
        _declare(lib)
        return lib, path, found
    raise LibraryError("moki: libmoki.so.3 cannot be loaded (install MOKI, or name the library "
                       "in MOKI_LIBRARY); tried " + "; ".join(tried))


# --- The C interface --------------------------------------------------------

door_p = ctypes.c_void_p
status = ctypes.c_int
size_t = ctypes.c_size_t
size_p = ctypes.POINTER(ctypes.c_size_t)
int_p = ctypes.POINTER(ctypes.c_int)
char_p = ctypes.c_char_p
buffer_p = ctypes.c_char_p  # a ctypes buffer passed as char*
u8 = ctypes.c_uint8
u16 = ctypes.c_uint16


class ErrorAddress(ctypes.Structure):
    _fields_ = [("module", ctypes.c_uint16), ("line", ctypes.c_uint16)]


class SessionFactsStruct(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("user_name", ctypes.c_char * 256),
        ("handle", ctypes.c_char * 256),
        ("location", ctypes.c_char * 256),
        ("security", ctypes.c_uint16),
        ("time_left", ctypes.c_uint16),
        ("baud_rate", ctypes.c_uint16),
        ("screen_length", ctypes.c_uint16),
        ("node_number", ctypes.c_uint16),
        ("local_mode", ctypes.c_uint8),
        ("ansi_caller", ctypes.c_uint8),
        ("avatar_caller", ctypes.c_uint8),
    ]


class TimeOfDayStruct(ctypes.Structure):
    _fields_ = [("size", ctypes.c_size_t)] + [
        (n, ctypes.c_int)
        for n in ("year", "month", "day", "weekday", "hour", "minute", "second", "hundredths")
    ]


class HookArgs(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("minutes", ctypes.c_uint16),
        ("program", ctypes.c_char_p),
        ("parameters", ctypes.c_char_p),
        ("ch", ctypes.c_char),
        ("disconnect", ctypes.c_int),
    ]


HOOK = ctypes.CFUNCTYPE(ctypes.c_int, door_p, ctypes.POINTER(HookArgs), ctypes.c_void_p)
RELEASE = ctypes.CFUNCTYPE(None, ctypes.c_void_p)
BODY = ctypes.CFUNCTYPE(ctypes.c_int, door_p, ctypes.c_void_p)
DOOR_FILES = ctypes.CFUNCTYPE(ctypes.c_int, door_p, ctypes.c_void_p, ctypes.c_void_p)


class DoorInfoStruct(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("name", ctypes.c_char_p),
        ("version", ctypes.c_char_p),
        ("usage", ctypes.c_char_p),
        ("door_files", DOOR_FILES),
        ("door_files_user", ctypes.c_void_p),
    ]


class KitOptionsStruct(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("show_language_warnings", ctypes.c_uint8),
        ("use_prompt_colours", ctypes.c_uint8),
        ("default_prompt_file", ctypes.c_char * 256),
        ("display_stop_keys_default", ctypes.c_char * 256),
        ("display_paging_default", ctypes.c_uint8),
        ("force_clear", ctypes.c_uint8),
        ("grave_codes_enabled", ctypes.c_uint8),
        ("control_codes_enabled", ctypes.c_uint8),
        ("remote_muted", ctypes.c_uint8),
        ("status_line_frozen", ctypes.c_uint8),
        ("idle_watch_on", ctypes.c_uint8),
        ("pause_keys", ctypes.c_char * 256),
        ("detect_terminal", ctypes.c_uint8),
    ]


DETECT = ctypes.CFUNCTYPE(ctypes.c_int, door_p, ctypes.POINTER(ctypes.c_int), ctypes.c_void_p)
WRITE_BACK = ctypes.CFUNCTYPE(ctypes.c_int, door_p, ctypes.c_void_p)


class BbsTypeStruct(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("detect", DETECT),
        ("write_back", WRITE_BACK),
        ("user", ctypes.c_void_p),
        ("release", RELEASE),
        ("name", ctypes.c_char_p),
        ("language_files", ctypes.c_int),
    ]


class BoxStruct(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("column", u8), ("row", u8), ("width", u8), ("height", u8),
        ("lines", ctypes.c_int),
        ("title", ctypes.c_char_p),
        ("colour", u8),
    ]


class PlacesStruct(ctypes.Structure):
    _fields_ = [("size", ctypes.c_size_t)] + [
        (n, ctypes.c_char * 256)
        for n in ("system_directory", "node_directory", "program_directory",
                  "language_text_directory", "text_directory", "drop_file")
    ]


class PageResultStruct(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("outcome", ctypes.c_int),
        ("refusal", ctypes.c_int),
        ("hours_start", ctypes.c_char * 6),
        ("hours_end", ctypes.c_char * 6),
    ]


class InputOptionsStruct(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("max_length", u8),
        ("width", u8),
        ("chars", u8),
        ("allowed", ctypes.c_char_p),
        ("upper_case", u8),
        ("mask", ctypes.c_char),
        ("default_text", ctypes.c_char_p),
        ("colour", u8),
    ]


class MenuOptionsStruct(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("title", ctypes.c_char_p),
        ("items", ctypes.POINTER(ctypes.c_char_p)),
        ("count", ctypes.c_size_t),
        ("column", u8),
        ("row", u8),
    ]


class EditOptionsStruct(ctypes.Structure):
    _fields_ = [("size", ctypes.c_size_t), ("max_lines", u8), ("width", u8)]


# The update function of moki_update_file: the content (a pointer, as it
# may hold NULs), its length, whether the file existed, the next content.
UPDATE = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int,
                          ctypes.c_void_p, ctypes.c_void_p)

proc_pp = ctypes.POINTER(ctypes.c_void_p)
text_out = [buffer_p, size_t, size_p]  # buffer, its size, the length answered

# Every call of <moki/moki.h> this package makes: its result and arguments.
# A service added to the C interface is one line here and one method of Door.
PROTOTYPES = {
    "moki_status_text": (char_p, [ctypes.c_int]),
    "moki_add_path": (status, [ctypes.c_void_p, char_p]),
    "moki_run_door": (ctypes.c_int,
                      [ctypes.POINTER(DoorInfoStruct), ctypes.c_int,
                       ctypes.POINTER(ctypes.c_char_p), BODY, ctypes.c_void_p]),
    "moki_start_session": (status, [door_p]),
    "moki_session_started": (status, [door_p, int_p]),
    "moki_drop_file_argument": (status, [door_p] + text_out),
    "moki_add_drop_file_types": (status, [door_p, char_p]),
    "moki_halt": (status, [door_p, ctypes.c_int]),
    "moki_run_error": (status, [door_p, ctypes.c_int, ErrorAddress, char_p]),
    "moki_fail": (status, [door_p, char_p]),
    "moki_write": (status, [door_p, char_p, size_t]),
    "moki_write_line": (status, [door_p, char_p, size_t]),
    "moki_read_line": (status, [door_p] + text_out),
    "moki_set_foreground": (status, [door_p, u8]),
    "moki_set_background": (status, [door_p, u8]),
    "moki_low_intensity": (status, [door_p]),
    "moki_high_intensity": (status, [door_p]),
    "moki_move_cursor": (status, [door_p, u8, u8]),
    "moki_clear_screen": (status, [door_p]),
    "moki_clear_to_eol": (status, [door_p]),
    "moki_send_repeated": (status, [door_p, ctypes.c_char, u8]),
    "moki_poll_input": (status, [door_p, int_p]),
    "moki_get_key": (status, [door_p, ctypes.c_char_p]),
    "moki_last_key_local": (status, [door_p, int_p]),
    "moki_door_delay": (status, [door_p, u16]),
    "moki_get_prompt": (status, [door_p, u16] + text_out),
    "moki_chat_enter_text": (status, [door_p] + text_out),
    "moki_chat_leave_text": (status, [door_p] + text_out),
    "moki_show_display_file": (status, [door_p, char_p, char_p, ctypes.c_int, int_p,
                                        ctypes.c_char_p]),
    "moki_write_log": (status, [door_p, char_p]),
    "moki_set_user_does": (status, [door_p, char_p]),
    "moki_clear_user_does": (status, [door_p]),
    "moki_set_page_status": (status, [door_p, u8]),
    "moki_paging_allowed": (status, [door_p, int_p]),
    "moki_load_limits": (status, [door_p, u16]),
    "moki_flag_text": (status, [door_p, u8] + text_out),
    "moki_format_date": (status, [door_p, char_p, u8] + text_out),
    "moki_run_external": (status, [door_p, char_p]),
    "moki_facts": (status, [door_p, ctypes.POINTER(SessionFactsStruct)]),
    "moki_program_directory": (status, [door_p] + text_out),
    "moki_start_directory": (status, [door_p] + text_out),
    "moki_environment": (status, [door_p, char_p] + text_out),
    "moki_file_exists": (status, [door_p, char_p, int_p]),
    "moki_open_text_file": (status, [door_p, char_p, ErrorAddress, proc_pp]),
    "moki_try_open_text_file": (status, [door_p, char_p, proc_pp, int_p]),
    "moki_text_file_read_line": (status, [ctypes.c_void_p] + text_out + [int_p, ErrorAddress]),
    "moki_text_file_close": (None, [ctypes.c_void_p]),
    "moki_now": (status, [door_p, ctypes.POINTER(TimeOfDayStruct)]),
    "moki_bios_ticks": (status, [door_p, ctypes.POINTER(ctypes.c_uint32)]),
    "moki_verbatim": (status, [char_p, size_t] + text_out),
    "moki_add_backslash": (status, [char_p] + text_out),
    "moki_hot_key": (status, [door_p, u8, proc_pp]),
    "moki_time_hook": (status, [door_p, proc_pp]),
    "moki_inactivity_hook": (status, [door_p, proc_pp]),
    "moki_external_run_hook": (status, [door_p, proc_pp]),
    "moki_char_sent_hook": (status, [door_p, proc_pp]),
    "moki_proc_call": (status, [door_p, ctypes.c_void_p, ctypes.POINTER(HookArgs)]),
    "moki_proc_release": (None, [ctypes.c_void_p]),
    "moki_set_hot_key": (status, [door_p, u8, HOOK, ctypes.c_void_p, RELEASE]),
    "moki_set_time_hook": (status, [door_p, HOOK, ctypes.c_void_p, RELEASE]),
    "moki_set_inactivity_hook": (status, [door_p, HOOK, ctypes.c_void_p, RELEASE]),
    "moki_set_external_run_hook": (status, [door_p, HOOK, ctypes.c_void_p, RELEASE]),
    "moki_set_char_sent_hook": (status, [door_p, HOOK, ctypes.c_void_p, RELEASE]),
    "moki_add_bbs_type": (status, [door_p, ctypes.POINTER(BbsTypeStruct), int_p]),
    "moki_bbs_type_index": (status, [door_p, int_p]),
    "moki_bbs_type_name": (status, [door_p] + text_out),
    "moki_options": (status, [door_p, ctypes.POINTER(KitOptionsStruct)]),
    "moki_set_options": (status, [door_p, ctypes.POINTER(KitOptionsStruct)]),
    # Door services (printf is formatted in Python and written).
    "moki_set_colours": (status, [door_p, ctypes.c_uint8, ctypes.c_uint8]),
    "moki_draw_box": (status, [door_p, ctypes.POINTER(BoxStruct)]),
    "moki_window_open": (status, [door_p, ctypes.POINTER(BoxStruct), proc_pp]),
    "moki_window_close": (status, [door_p, ctypes.c_void_p]),
    "moki_write_paged": (status, [door_p, char_p, size_t, char_p, int_p, ctypes.c_char_p]),
    "moki_append_line": (status, [door_p, char_p, char_p]),
    "moki_append_record": (status, [door_p, char_p, char_p, size_t]),
    "moki_read_file": (status, [door_p, char_p] + text_out),
    "moki_replace_file": (status, [door_p, char_p, char_p, size_t]),
    "moki_content_set": (status, [ctypes.c_void_p, char_p, size_t]),
    "moki_update_file": (status, [door_p, char_p, UPDATE, ctypes.c_void_p]),
    "moki_places": (status, [door_p, ctypes.POINTER(PlacesStruct)]),
    "moki_adjust_time": (status, [door_p, ctypes.c_int]),
    "moki_flags": (status, [door_p, ctypes.POINTER(u8)]),
    "moki_set_flags": (status, [door_p, ctypes.POINTER(u8)]),
    # The page and the sysop's chat.
    "moki_sysop_chat": (status, [door_p]),
    "moki_page_sysop": (status, [door_p, char_p, u8, ctypes.POINTER(PageResultStruct)]),
    # Input.
    "moki_input_text": (status, [door_p, ctypes.POINTER(InputOptionsStruct)] + text_out),
    "moki_get_answer": (status, [door_p, char_p, ctypes.c_char_p]),
    "moki_hot_key_menu": (status, [door_p, char_p, size_t, char_p, ctypes.c_char_p]),
    "moki_hot_key_menu_file": (status, [door_p, char_p, char_p, ctypes.c_char_p]),
    "moki_popup_menu": (status, [door_p, ctypes.POINTER(MenuOptionsStruct), size_p]),
    "moki_edit_message": (status, [door_p, ctypes.POINTER(EditOptionsStruct)] + text_out),
    "moki_detect_terminal": (status, [door_p, int_p]),
}


def _declare(lib):
    for name, (result, arguments) in PROTOTYPES.items():
        call = getattr(lib, name)
        call.restype = result
        call.argtypes = arguments
