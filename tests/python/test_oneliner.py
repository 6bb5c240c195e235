"""The Python one-liner wall through the Python test kit: the last ten
lines and the menu, an add stamped with the date and the caller's name,
the limit of 60, view all with the More prompt, two nodes adding at once, a
hang-up in the middle of a line, and codes in another caller's text shown
as text."""
import datetime
import os

import pytest

from conftest import SOURCE
from moki.testing import DoorRun, TestNode

ONELINER = os.path.join(SOURCE, "examples", "python", "oneliner.py")
TODAY = datetime.date.today().isoformat()


def put_wall(node, texts):
    node.write_file("ONELINER.DAT", "".join(f"2026-01-02|Caller {i}|{t}\r\n"
                                            for i, t in enumerate(texts, 1)))


def wall_lines(node):
    return node.read_file("ONELINER.DAT").decode("cp437").split("\r\n")


def test_shows_the_last_ten_and_the_menu_takes_its_keys_only():
    with TestNode() as node:
        put_wall(node, [f"line {i}" for i in range(1, 13)])
        with DoorRun(node, ONELINER) as door:
            assert door.wait_for("uit: "), door.stderr()
            assert door.row(1) == "The one-liner wall"
            assert door.row(2) == "2026-01-02 Caller 3: line 3"
            assert door.row(11) == "2026-01-02 Caller 12: line 12"
            assert "line 2\r" not in door.received().decode("cp437")
            assert door.row(13) == "Add  View all  Quit:"
            assert door.cell_at(13, 1).foreground == 14  # light cyan: bright "6" in ANSI terms
            assert node.read_file("UserDoes.1") == b"Reading the one-liners\r\n"
            door.type("xz")  # not on the menu: passed over
            door.type("q")
            assert door.wait() == 0, door.stderr()


@pytest.mark.parametrize("typed, stored", [
    ("Hello, wall! `F4: stays text", "Hello, wall! `F4: stays text"),
    ("x" * 70, "x" * 60),  # the field takes 60 and no more
])
def test_adds_a_line_stamped_with_the_date_and_name_at_most_60(typed, stored):
    with TestNode() as node:
        put_wall(node, ["first"])
        with DoorRun(node, ONELINER) as door:
            assert door.wait_for("uit: "), door.stderr()
            door.type("a")
            assert door.wait_for("Your line: ")
            door.type(typed + "\r")
            # On a row only once the wall is shown again (colour codes part
            # the name from the text in what is sent), then the menu after it.
            line = f"{TODAY} Demo Caller: {stored}"
            assert door.wait_for(line[:60]), door.received()
            assert door.wait_for_row(5 if len(line) <= 80 else 6, "Quit:"), door.row(5)
            assert door.row(3) + door.row(4) == line
            door.type("q")
            assert door.wait() == 0, door.stderr()
        assert wall_lines(node) == ["2026-01-02|Caller 1|first",
                                    f"{TODAY}|Demo Caller|{stored}", ""]
        assert "Oneliner: Demo Caller added a line" in node.log()


def test_an_empty_line_adds_nothing():
    with TestNode() as node, DoorRun(node, ONELINER) as door:
        assert door.wait_for("(empty)"), door.stderr()
        door.type("a")
        assert door.wait_for("Your line: ")
        door.type("   \r")
        door.type("q")
        assert door.wait() == 0, door.stderr()
        assert node.read_file("ONELINER.DAT") == b""


def test_view_all_pages_with_the_bbs_more_prompt():
    with TestNode(screen_length=10) as node:
        put_wall(node, [f"line {i}" for i in range(1, 21)])
        with DoorRun(node, ONELINER) as door:
            assert door.wait_for("uit: "), door.stderr()
            door.type("v")
            assert door.wait_for("Continue? [Yes/no/=]"), door.received()
            # The first page of all twenty, of which the wall showed 11 to 20.
            shown = door.received().decode("cp437")
            assert shown.count(": line 1\r") == 1 and shown.count(": line 20\r") == 1
            door.type("=")  # non-stop
            assert door.wait_for("Press a key."), door.received()
            assert door.received().decode("cp437").count(": line 20\r") == 2
            door.type(" ")
            assert door.wait_for("uit: ")
            door.type("q")
            assert door.wait() == 0, door.stderr()


def share_system_directory(node, system):
    """Node's Config.RA names `system`'s directory as the BBS's system directory."""
    config = bytearray(node.read_file("Config.RA"))
    path = (system.path + "/").encode()
    config[1056] = len(path)  # SystemPath, a Pascal string of 255
    config[1057:1057 + len(path)] = path
    node.write_file("Config.RA", bytes(config))


def test_two_nodes_adding_at_once_both_keep_their_line():
    with TestNode(user_name="Ann One") as one, TestNode(user_name="Bob Two") as two:
        share_system_directory(two, one)
        with DoorRun(one, ONELINER) as first, DoorRun(two, ONELINER) as second:
            for door, name in ((first, "one"), (second, "two")):
                assert door.wait_for("uit: "), door.stderr()
                door.type("a")
                assert door.wait_for("Your line: ")
                door.type("from " + name)
            for door in (first, second):
                door.type("\r")
            for door, name in ((first, "one"), (second, "two")):
                # Its own line on its wall; the other's only if it came first.
                assert door.wait_for(f"{name.title()}: from {name}"), door.received()
                door.type("q")
                assert door.wait() == 0, door.stderr()
        lines = wall_lines(one)
        assert sorted(lines[:2]) == [f"{TODAY}|Ann One|from one", f"{TODAY}|Bob Two|from two"]
        assert lines[2:] == [""]
        assert not os.path.exists(two.path_of("ONELINER.DAT"))


def test_a_hang_up_in_the_middle_of_a_line_loses_nothing():
    with TestNode() as node:
        put_wall(node, ["first", "second"])
        before = node.read_file("ONELINER.DAT")
        with DoorRun(node, ONELINER) as door:
            assert door.wait_for("uit: "), door.stderr()
            door.type("a")
            assert door.wait_for("Your line: ")
            door.type("half a li")
            assert door.wait_for("half a li")
            door.hang_up()
            assert door.wait() == 0, door.stderr()
        assert node.read_file("ONELINER.DAT") == before
        assert "Carrier lost." in node.log()
        assert node.record().user_name == "Demo Caller"  # the session written back


def test_codes_in_another_callers_text_are_shown_as_text():
    with TestNode() as node:
        # A clear-screen grave code, ^F A (the caller's name), ^K X (hang up)
        # and a ^X command line, as some other program left them.
        put_wall(node, ["`S: clear? \x06A \x0bX hang? \x18echo run|", "still here"])
        with DoorRun(node, ONELINER) as door:
            assert door.wait_for("uit: "), door.stderr()
            assert door.row(1) == "The one-liner wall"  # not cleared
            assert door.row(2) == "2026-01-02 Caller 1: `S: clear? A X hang? echo run|"
            assert door.row(3) == "2026-01-02 Caller 2: still here"
            door.type("q")
            assert door.wait() == 0, door.stderr()
