"""A door for the package's tests: PROBE in its environment picks what it
does; what it finds goes to the caller's screen as "probe: ..." lines."""
import os
import sys
import threading

import moki

kept = []


def tell(door, text):
    door.write_line("probe: " + text)


class Logged:
    """A with block whose end leaves a line in the log."""

    def __init__(self, door):
        self.door = door

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        self.door.write_log(f"with block left by {kind.__name__ if kind else 'return'}")
        self.door.write_line("nobody sees this")  # quietly nothing while the end unwinds
        return False


def errors(door):
    """Wrong types and values answer Python's errors; the door goes on."""
    for name, call in [("write int", lambda: door.write(42)),
                       ("write_line None", lambda: door.write_line(None)),
                       ("colour text", lambda: door.set_foreground("red")),
                       ("colour 99", lambda: door.set_foreground(99)),
                       ("cursor 0", lambda: door.move_cursor(0, 1)),
                       ("hook not callable", lambda: door.set_hot_key(moki.SCAN_ALT_C, 5)),
                       ("repeat two", lambda: door.send_repeated("ab", 3))]:
        try:
            call()
            tell(door, f"{name}: no error")
        except (TypeError, ValueError) as error:
            tell(door, f"{name}: {type(error).__name__}: {error}")
    failed = []

    def elsewhere():
        try:
            door.write("from a thread")
        except moki.WrongThread as error:
            failed.append(str(error))

    worker = threading.Thread(target=elsewhere)
    worker.start()
    worker.join()
    tell(door, "thread: " + (failed[0] if failed else "no error"))
    door.write_line("unknown \u20ac and \u2554\u2550\u2557 and ".encode("cp437", "replace") +
                    b"\xb0 bytes")
    facts = door.facts()
    tell(door, f"facts {facts.user_name} {facts.time_left} {facts.ansi_caller}")
    tell(door, "environment " + repr(door.environment("PROBE")) + " " +
         repr(door.environment("NOT_SET_ANYWHERE")))


def files_and_options(door):
    with door.open_text_file("probe.txt") as lines:
        tell(door, "lines " + " | ".join(lines))
    missing, error = door.try_open_text_file("no-such.txt")
    tell(door, f"missing {missing} {error}")
    options = door.options()
    tell(door, f"grave codes {options.grave_codes_enabled}, stop keys "
               f"{options.display_stop_keys_default}")
    options.grave_codes_enabled = False
    options.pause_keys = "p"
    door.set_options(options)
    again = door.options()
    tell(door, f"now {again.grave_codes_enabled} {again.pause_keys!r}")
    kept_file = door.open_text_file("probe.txt")
    kept.append(kept_file)  # still open when the body returns


def body(door):
    mode = os.environ.get("PROBE", "")
    if mode == "bbs":
        asked = []
        def write_back():
            with open("written-back", "a") as out:
                out.write("by the probe\n")

        index = door.add_bbs_type(lambda: asked.append("detect") or True, write_back,
                                  "Probe BBS", language_files=False)
        door.start_session()
        # Its call is a local one (the entry fills no session record).
        with open("probe-result", "w") as out:
            out.write(f"bbs type {index} asked {asked} detected {door.bbs_type_name()}")
        return
    door.start_session()
    kept.append(door)
    door.set_user_does("Probing")
    if mode == "errors":
        errors(door)
        door.write_line("errors done")
        door.get_key()
    elif mode == "end":
        # The caller hangs up in get_key: SessionEnded passes `except
        # Exception`, the with and finally blocks run.
        try:
            with Logged(door):
                door.write_line("hang up now")
                while True:
                    try:
                        door.get_key()
                    except Exception:  # noqa: BLE001 - never catches the end
                        door.write_log("swallowed by except Exception")
        finally:
            door.write_log("finally ran")
    elif mode == "raise":
        door.write_line("raising")
        {}["no such key"]
    elif mode == "exit":
        sys.exit(7)
    elif mode == "hooks":
        pressed = []

        def alt_c():
            pressed.append(1)
            door.write_line(f"probe: Alt-C pressed {len(pressed)}")

        door.set_hot_key(moki.SCAN_ALT_C, alt_c)
        door.set_hot_key(moki.SCAN_ALT_D, lambda: 1 / 0)
        minutes = []
        door.set_time_hook(lambda left: minutes.append(left))
        door.time_hook()(5)
        door.set_inactivity_hook(lambda idle: idle > 2)
        hook = door.inactivity_hook()
        tell(door, f"time hook got {minutes}; inactivity 1 {hook(1)}, 3 {hook(3)}")
        del hook
        # The runtime lets go of what it no longer holds, and the package then.
        held = len(moki._door._held)
        door.set_inactivity_hook(None)
        door.set_time_hook(lambda left: None)
        tell(door, f"held {held}, then {len(moki._door._held)}")
        default = door.hot_key(moki.SCAN_ALT_C)
        tell(door, "Alt-C slot " + ("held" if default else "empty"))
        door.write_line("hooks ready")
        while True:
            door.get_key()
    elif mode == "files":
        files_and_options(door)
        door.write_line("files done")
        door.get_key()
    elif mode == "closed":
        door.write_line("returning")
        door.get_key()


def main():
    info = moki.DoorInfo("probe", "2.5", "probe: a door for tests\n",
                         door_files=lambda door: [door.start_directory() + "probe.cfg"])
    code = moki.run_door(info, body)
    if len(kept) > 1:
        try:
            kept[1].read_line()
            sys.stderr.write("file: no error\n")
        except moki.DoorClosed as error:
            sys.stderr.write(f"file: DoorClosed: {error}\n")
    if kept:
        try:
            kept[0].write("after the end")
            sys.stderr.write("closed: no error\n")
        except moki.DoorClosed as error:
            sys.stderr.write(f"closed: DoorClosed: {error}\n")
    return code


if __name__ == "__main__":
    sys.exit(main())
