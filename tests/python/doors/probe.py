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


def service_errors(door):
    """The services' wrong arguments answer Python's errors, drawing nothing."""
    for name, call in [("field 0", lambda: door.input_text(max_length=0)),
                       ("field class", lambda: door.input_text(char_class="hex")),
                       ("field mask", lambda: door.input_text(mask="**")),
                       ("field initial", lambda: door.input_text(max_length=2, initial="abc")),
                       ("answer none", lambda: door.get_answer("")),
                       ("menu none", lambda: door.popup_menu("Menu", [])),
                       ("menu text", lambda: door.popup_menu("Menu", "abc")),
                       ("colours", lambda: door.set_colours(moki.Colour.WHITE, moki.Colour.YELLOW)),
                       ("box off", lambda: door.draw_box(70, 1, 20, 3)),
                       ("line CR", lambda: door.append_line("x.dat", "a\rb")),
                       ("update", lambda: door.update_file("x.dat", "new")),
                       ("flags", lambda: door.set_flags([1, 2])),
                       ("time", lambda: door.adjust_time(2000)),
                       ("rings", lambda: door.page_sysop("why", 0))]:
        try:
            call()
            tell(door, f"{name}: no error")
        except (TypeError, ValueError) as error:
            tell(door, f"{name}: {type(error).__name__}: {error}")
    door.move_cursor(75, 20)
    try:
        door.input_text(max_length=10)
        tell(door, "no room: no error")
    except moki.NoRoom as error:
        door.move_cursor(1, 21)
        tell(door, f"no room: NoRoom {isinstance(error, ValueError)}")


def services(door):
    places = door.places()
    tell(door, f"system {places.system_directory == door.start_directory()} "
               f"node {places.node_directory == door.start_directory()} drop {places.drop_file!r}")
    door.adjust_time(5)
    flags = door.flags()
    door.set_flags([flags[0] | 1, 0, 0, 0x80])
    tell(door, f"time {door.facts().time_left} flags {door.flags()} "
               f"A {door.flag_text(door.flags()[0])}")
    wall = places.system_directory + "probe.dat"
    tell(door, f"missing {door.read_file(wall)!r}")
    door.append_line(wall, "first")
    door.append_record(wall, b"\x00\xff\r\n")
    tell(door, f"read {door.read_file(wall).encode('cp437')!r}")
    count = places.system_directory + "count.dat"
    for _ in range(2):
        door.update_file(count, lambda old: str(int(old or 0) + 1))
    seen = []
    door.update_file(count, lambda old: seen.append(old))  # None: the file stays
    try:
        door.update_file(count, lambda old: 1 / 0)
    except ZeroDivisionError:
        seen.append("raised")
    tell(door, f"count {door.read_file(count)!r} seen {seen}")
    door.replace_file(count, "")
    door.update_file(count, lambda old: seen.append(old) or "replaced")  # empty, not missing
    tell(door, f"now {door.read_file(count)!r} from {seen[-1]!r}")
    door.set_colours(moki.Colour.YELLOW, moki.Colour.BLUE)
    door.print("{:<6}|{:>4}|", "Score", 42)
    door.set_colours(moki.Colour.LIGHT_GREY)
    door.write_line()
    door.write_line("services done")
    door.get_key()
    tell(door, "paged " + repr(door.write_paged("".join(f"page line {i}\r\n"
                                                        for i in range(1, 9)))))
    door.get_key()


def inputs(door):
    door.write("Name: ")
    name = door.input_text(max_length=5, char_class="letters", upper_case=True, colour=0x1F)
    door.write_line()
    tell(door, f"name {name!r}")
    door.write("Password: ")
    tell(door, f"password {door.input_text(max_length=8, mask='*')!r}")
    door.write("Escape: ")
    tell(door, f"escaped {door.input_text(initial='old')!r}")
    tell(door, "answer " + door.get_answer("YN"))
    tell(door, "menu " + door.hot_key_menu("[A]dd [Q]uit: ", "AQ"))
    tell(door, f"menu file {door.hot_key_menu_file('NOSUCH', 'AQ')!r} "
               f"{door.hot_key_menu_file('PROBEMNU', 'XZ')!r}")
    door.move_cursor(1, 10)
    door.write("under the window and the menu")
    with door.window(1, 9, 40, 4, double=True, title="Window") as window:
        door.move_cursor(3, 10)
        door.write("inside")
        door.get_key()
    door.move_cursor(1, 14)
    tell(door, f"window closed {window.opened}")
    door.get_key()
    chosen = door.popup_menu("Wall", ["&Add", "&View", "&Quit"], 1, 8)
    door.move_cursor(1, 15)
    tell(door, f"chose {chosen}")
    door.move_cursor(1, 16)
    tell(door, f"message {door.edit_message(max_lines=3, width=20)!r}")
    door.move_cursor(1, 20)
    found = door.detect_terminal()
    tell(door, f"terminal {found.name}")
    door.write_line("inputs done")
    door.get_key()


def appends(door):
    """Appends the lines PROBE_LINES asks for to PROBE_FILE after a key."""
    path, count = os.environ["PROBE_FILE"], int(os.environ["PROBE_LINES"])
    door.write_line("append ready")
    door.get_key()
    node = os.environ["PROBE_NAME"]
    busy = 0
    for i in range(count):
        while True:
            try:
                door.append_line(path, f"{node} line {i:04d} " + "x" * 60)
                break
            except moki.Busy:
                busy += 1
    door.write_line(f"appended {count} busy {busy}")


def held_lock(door):
    """An append while the test holds the file's lock."""
    door.write_line("lock ready")
    door.get_key()
    try:
        door.append_line("held.dat", "never")
        tell(door, "held: no error")
    except moki.Busy as error:
        tell(door, f"held: Busy {isinstance(error, moki.FileError)} {error}")
    door.get_key()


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
    elif mode == "service-errors":
        service_errors(door)
        door.write_line("errors done")
        door.get_key()
    elif mode == "services":
        services(door)
    elif mode == "inputs":
        inputs(door)
    elif mode == "append":
        appends(door)
    elif mode == "lock":
        held_lock(door)
    elif mode == "page":
        paging = int(os.environ["PROBE_PAGING"])
        door.set_page_status(paging)
        result = door.page_sysop("a question", 1)
        tell(door, f"page {result.outcome.name} {result.refusal.name}")
        if paging == 2:  # off: the door opens the chat itself
            tell(door, f"chat {door.sysop_chat()}")
        door.write_line("page done")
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
