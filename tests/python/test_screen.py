"""The test kit's caller terminal: bytes in, rows and cells out."""
import random

import pytest

from moki._screen import Cell, TerminalScreen

ESC = b"\x1b"


@pytest.mark.parametrize("name, sent, rows", [
    ("text and CR LF", b"one\r\ntwo", {1: "one", 2: "two"}),
    ("cursor position then text", ESC + b"[3;5Hx", {3: "    x"}),
    ("moves up, right, left", b"abc\r\n" + ESC + b"[A" + ESC + b"[2C" + ESC + b"[1DZ",
     {1: "aZc"}),
    ("clear screen leaves the cursor", b"old" + ESC + b"[2Jnew", {1: "   new"}),
    ("clear to end of line", b"abcdef\r" + ESC + b"[2C" + ESC + b"[K", {1: "ab"}),
    ("save and restore", ESC + b"[s" + ESC + b"[5;1Hlow" + ESC + b"[uhi", {1: "hi", 5: "low"}),
    ("wrap at column 80", b"x" * 80 + b"y", {1: "x" * 80, 2: "y"}),
    ("scroll at the bottom", b"top" + b"\r\n" * 25 + b"last", {1: "", 25: "last"}),
    ("telnet commands taken out", b"a\xff\xfb\x01b\xff\xffc\xff\xfa\x18\x01\xff\xf0d",
     {1: "ab\u00a0cd"}),
    ("CP437 glyphs", b"\xc9\xcd\xbb", {1: "╔═╗"}),
    ("a sequence split into two pieces", [ESC + b"[1", b"0Cx"], {1: " " * 10 + "x"}),
    ("an OSC title dropped whole", ESC + b"]0;title\x07ok", {1: "ok"}),
    ("unknown sequences dropped", ESC + b"[?25l" + ESC + b"[6nok", {1: "ok"}),
    ("backspace and tab", b"ab\x08c\td", {1: "ac      d"}),
])
def test_rows(name, sent, rows):
    screen = TerminalScreen()
    for piece in sent if isinstance(sent, list) else [sent]:
        screen.take(piece)
    for row, text in rows.items():
        assert screen.row(row) == text, name


def test_colours_as_ansi_numbers():
    screen = TerminalScreen()
    screen.take(ESC + b"[1;33mY" + ESC + b"[0;44;31mR" + ESC + b"[5;7mB" + ESC + b"[0;92mG")
    assert screen.cell_at(1, 1) == Cell("Y", 11, 0, False)  # bold yellow: bright 3
    assert screen.cell_at(1, 2) == Cell("R", 1, 4, False)
    assert screen.cell_at(1, 3) == Cell("B", 4, 1, True)  # reversed
    assert screen.cell_at(1, 4) == Cell("G", 10, 0, False)
    assert screen.cell_at(1, 5) == Cell()  # never written
    assert screen.cell_at(26, 1) == Cell()


def test_utf8_caller_in_pieces():
    screen = TerminalScreen(utf8=True)
    data = "grün ╔".encode()
    for i in range(len(data)):
        screen.take(data[i:i + 1])
    assert screen.row(1) == "grün ╔"
    assert screen.shows("grün")


def test_any_bytes_in_any_pieces_keep_the_screen_whole():
    # Hostile bytes are input: whatever comes, 25 rows of at most 80.
    chance = random.Random(28)
    alphabet = b"\x1b[;?0123456789ABCDHJKmsuf@PLMX\r\n\x08\t\xff\xfa\xf0\xfb\xc9a "
    for _ in range(300):
        screen = TerminalScreen(utf8=chance.random() < 0.3)
        for _ in range(chance.randrange(1, 8)):
            screen.take(bytes(chance.choice(alphabet) for _ in range(chance.randrange(0, 200))))
        for row in range(1, 26):
            assert len(screen.row(row)) <= 80
        row, column = screen.cursor()
        assert 1 <= row <= 25 and 1 <= column <= 80


def test_answers_a_cursor_position_request_where_the_cursor_is():
    screen = TerminalScreen()
    screen.take(ESC + b"[3;5H" + ESC + b"[6nab" + ESC + b"[6")
    assert bytes(screen.answers) == ESC + b"[3;5R"  # the request split off: not yet
    screen.take(b"n")
    assert bytes(screen.answers) == ESC + b"[3;5R" + ESC + b"[3;7R"
    assert screen.row(3) == "    ab"
