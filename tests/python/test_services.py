"""The door services from Python on a real door run: the input services
(a field with a limit, a masked one, Esc, a key answer, menus of a text and
of a display file, a window and a pop-up menu putting the screen back, the
editor, the terminal asked), the shared data files (two doors appending at
once losing nothing, a lock held elsewhere as moki.Busy), the places, the
caller's time and flags, the page and the chat, and every wrong argument as
a Python error."""
import fcntl
import os
import tempfile

import pytest

from moki.testing import DoorRun, TestNode, alt

# What ESC [ D is to a caller's terminal: Left.
LEFT = "\x1b[D"


def probe(node, probe_py, mode, **environment):
    return DoorRun(node, probe_py, environment={"PROBE": mode, **environment})


def test_wrong_arguments_of_the_services_are_python_errors(probe_py):
    with TestNode() as node, probe(node, probe_py, "service-errors") as door:
        assert door.wait_for("errors done"), door.stderr()
        text = door.received().decode("cp437")
        for expected in ["field 0: ValueError: max_length must be 1 to 255, not 0",
                         "field class: ValueError: char_class must be one of printable, digits",
                         "field mask: ValueError: mask must be one character, not 2",
                         "field initial: ValueError: initial is longer than max_length 2",
                         "answer none: ValueError: keys must be at least one key",
                         "menu none: ValueError: items must hold at least one item",
                         "menu text: TypeError: items must be a list of texts",
                         "colours: ValueError: background must be 0 to 7, not 14",
                         "box off: ValueError: a box of 20 by 3 at (70, 1) is off the",
                         "line CR: ValueError: line must not hold CR or LF",
                         "update: TypeError: change must be callable, not str",
                         "flags: ValueError: flags must be four ints, not 2",
                         "time: ValueError: minutes must be -1440 to 1440, not 2000",
                         "rings: ValueError: rings must be 1 to 60, not 0",
                         "no room: NoRoom True"]:
            assert expected in text, text
        door.type(" ")
        assert door.wait() == 0, door.stderr()
        assert not os.path.exists(node.path_of("x.dat"))


def test_fields_answers_menus_a_window_and_the_editor(probe_py):
    node = TestNode()
    node.write_file("PROBEMNU.ASC", "[X] exit [Z] zap\r\n")
    with node, probe(node, probe_py, "inputs") as door:
        assert door.wait_for("Name: "), door.stderr()
        # Letters only, upper-cased, five at most: the digit and the sixth
        # letter are not taken; the arrows edit inside the field.
        door.type("ab1cdefg" + LEFT + LEFT + "\b\r")
        assert door.wait_for("probe: name 'ABDE'"), door.received()
        assert door.wait_for("Password: ")
        door.type("secret\r")
        assert door.wait_for("probe: password 'secret'")
        assert "******" in door.row(door_row(door, "Password: "))
        door.type("\x1b")
        assert door.wait_for("probe: escaped None"), door.received()
        door.type("xq y")  # passed over until one of Y and N
        assert door.wait_for("probe: answer Y")
        assert door.wait_for("[A]dd [Q]uit: ")
        door.type("q")
        assert door.wait_for("probe: menu Q")
        assert door.wait_for("[X] exit [Z] zap")
        door.type("z")
        assert door.wait_for("probe: menu file None 'Z'"), door.received()
        # The window over row 10; closed, the row is as it was.
        assert door.wait_for_row(10, "inside"), door.row(10)
        assert "Window" in door.row(9)
        door.type(" ")
        assert door.wait_for("probe: window closed True")
        assert door.row(10) == "under the window and the menu", door.row(10)
        assert door.row(9) == ""
        # The pop-up menu over it: V chooses View, and the row comes back.
        door.type(" ")
        assert door.wait_for("View")
        door.type("v")
        assert door.wait_for("probe: chose 1"), door.received()
        assert door.row(10) == "under the window and the menu", door.row(10)
        door.type("first line\rsecond\x1a")
        assert door.wait_for("probe: message ['first line', 'second']"), door.received()
        # The kit's terminal answers the cursor report, and knows no AVATAR.
        assert door.wait_for("probe: terminal ANSI"), door.received()
        door.type(" ")
        assert door.wait() == 0, door.stderr()


def door_row(door, text):
    return next(r for r in range(1, 26) if text in door.row(r))


def test_places_time_flags_files_and_paged_text(probe_py):
    with TestNode(screen_length=5, time_left=60) as node, \
            probe(node, probe_py, "services") as door:
        assert door.wait_for("services done"), door.stderr()
        text = door.received().decode("cp437")
        for expected in ["system True node True drop ''",
                         "time 65 flags [1, 0, 0, 128] A X-------",
                         "missing None",
                         r"read b'first\r\n\x00\xff\r\n'",
                         "count '2' seen ['2', 'raised']",
                         "now 'replaced' from ''"]:
            assert expected in text, text
        row = door_row(door, "Score |  42|")
        assert door.cell_at(row, 1).foreground == 11  # yellow: bright "3" in ANSI terms
        assert door.cell_at(row, 1).background == 4   # blue
        assert node.read_file("count.dat") == b"replaced"
        door.type(" ")
        assert door.wait_for("Continue? [Yes/no/=]"), door.received()
        assert b"page line 5" not in door.received()
        door.type("n")
        assert door.wait_for("probe: paged 2"), door.received()  # DISPLAY_ANSWERED_NO
        door.type(" ")
        assert door.wait() == 0, door.stderr()
        record = node.record()
        assert record.time_left >= 64, record.time_left  # written back with the five added


def test_two_doors_appending_to_one_file_at_once_lose_nothing(probe_py):
    lines = 400
    with tempfile.TemporaryDirectory() as shared, TestNode() as one, TestNode() as two:
        wall = os.path.join(shared, "WALL.DAT")
        doors = [probe(node, probe_py, "append", PROBE_FILE=wall, PROBE_LINES=str(lines),
                       PROBE_NAME=name) for node, name in ((one, "one"), (two, "two"))]
        try:
            for door in doors:
                assert door.wait_for("append ready"), door.stderr()
            for door in doors:
                door.type(" ")
            for door in doors:
                assert door.wait_for(f"appended {lines}"), door.received()
                assert door.wait() == 0, door.stderr()
        finally:
            for door in doors:
                door.close()
        with open(wall, "rb") as f:
            written = f.read().split(b"\r\n")
        assert written[-1] == b""
        written = written[:-1]
        for name in (b"one", b"two"):
            mine = [line for line in written if line.startswith(name + b" ")]
            assert mine == [name + b" line %04d " % i + b"x" * 60 for i in range(lines)]
        assert len(written) == 2 * lines  # every line whole, none torn


def test_a_lock_held_by_another_node_is_moki_busy(probe_py):
    with TestNode() as node, probe(node, probe_py, "lock") as door:
        assert door.wait_for("lock ready"), door.stderr()
        with open(node.path_of("held.dat.LCK"), "w") as lock:
            fcntl.lockf(lock, fcntl.LOCK_EX)
            door.type(" ")
            assert door.wait_for("probe: held: Busy True"), door.received()
        assert not os.path.exists(node.path_of("held.dat"))
        door.type(" ")
        assert door.wait() == 0, door.stderr()


@pytest.mark.parametrize("paging", [2, 3])  # off, on
def test_the_page_answered_by_alt_c_or_refused_and_the_doors_own_chat(probe_py, paging):
    with TestNode() as node, DoorRun(node, probe_py, sysop_console=True, environment={
            "PROBE": "page", "PROBE_PAGING": str(paging)}) as door:
        if paging == 3:
            assert door.wait_for("Paging the sysop"), door.received()
            door.sysop_types(alt("c"))
        assert door.wait_for("Sysop breaking in for a chat"), door.received()
        door.sysop_types("\x1b")
        assert door.wait_for("page done"), door.received()
        text = door.received().decode("cp437")
        assert ("probe: page NOT_ALLOWED OFF" in text and "probe: chat True" in text
                if paging == 2 else "probe: page ANSWERED NONE" in text), text
        door.type(" ")
        assert door.wait() == 0, door.stderr()
