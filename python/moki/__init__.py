"""MOKI doors in Python: the door runtime of libmoki.so.3 through ctypes.

A door is a program a BBS starts for one caller; the runtime takes the
call over, sends what the door writes to the caller and the sysop's
screen, keeps the caller's time and hands the call back at the end:

    import sys
    import moki

    def body(door):
        door.start_session()
        door.write_line("Hello, \\x06A!")   # ^F A: the caller's name
        door.get_key()

    sys.exit(moki.run_door(moki.DoorInfo("hello", "1.0"), body))

See help(moki.Door) for every call, and moki.testing for tests.
"""

from ._library import LibraryError, NEEDED_VERSION
from ._door import (
    DISPLAY_ANSWERED_NO,
    DISPLAY_NOT_FOUND,
    DISPLAY_SENT_TO_END,
    LIBRARY_PATH,
    LIBRARY_VERSION,
    PAGE_RINGS,
    SCAN_ALT_C,
    SCAN_ALT_D,
    SCAN_ALT_E,
    SCAN_ALT_K,
    SCAN_ALT_T,
    SCAN_ALT_U,
    BbsPlaces,
    Busy,
    Colour,
    Door,
    DoorClosed,
    DoorInfo,
    FileError,
    KitOptions,
    MokiError,
    NoRoom,
    PageOutcome,
    PageRefusal,
    PageResult,
    SessionEnded,
    SessionFacts,
    Terminal,
    TextFile,
    TimeOfDay,
    Window,
    WrongThread,
    run_door,
)

__all__ = [
    "DISPLAY_ANSWERED_NO", "DISPLAY_NOT_FOUND", "DISPLAY_SENT_TO_END", "LIBRARY_PATH",
    "LIBRARY_VERSION", "NEEDED_VERSION", "PAGE_RINGS", "SCAN_ALT_C", "SCAN_ALT_D", "SCAN_ALT_E",
    "SCAN_ALT_K", "SCAN_ALT_T", "SCAN_ALT_U", "BbsPlaces", "Busy", "Colour", "Door", "DoorClosed",
    "DoorInfo", "FileError", "KitOptions", "LibraryError", "MokiError", "NoRoom", "PageOutcome",
    "PageRefusal", "PageResult", "SessionEnded", "SessionFacts", "Terminal", "TextFile",
    "TimeOfDay", "Window", "WrongThread", "run_door",
]
