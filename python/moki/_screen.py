"""An 80x25 caller's terminal for the test kit: telnet taken out, CP437 or
UTF-8 decoded, the ANSI sequences a door sends (ECMA-48 cursor moves,
erasing, colours) carried out on rows of cells.

Fed in pieces as they arrive; a sequence split between two pieces works,
and bytes it does not know are dropped, never raised on.
"""

import codecs

ROWS, COLUMNS = 25, 80
_IAC, _SB, _SE, _WILL, _DONT = 255, 250, 240, 251, 254
# ANSI's colour order is the PC's with red and blue swapped; cells keep ANSI's.


class Cell:
    """One cell: its character and colours as ANSI numbers (0 black, 1 red,
    2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white; 8-15 bright)."""

    __slots__ = ("text", "foreground", "background", "blink")

    def __init__(self, text=" ", foreground=7, background=0, blink=False):
        self.text, self.foreground, self.background, self.blink = (text, foreground, background,
                                                                   blink)

    def __eq__(self, other):
        return isinstance(other, Cell) and (self.text, self.foreground, self.background,
                                            self.blink) == (other.text, other.foreground,
                                                            other.background, other.blink)

    def __repr__(self):
        return (f"Cell({self.text!r}, foreground={self.foreground}, "
                f"background={self.background}, blink={self.blink})")


class _Pen:
    __slots__ = ("fg", "bg", "bold", "blink", "reverse")

    def __init__(self):
        self.fg, self.bg, self.bold, self.blink, self.reverse = 7, 0, False, False, False

    def copy(self):
        p = _Pen()
        p.fg, p.bg, p.bold, p.blink, p.reverse = self.fg, self.bg, self.bold, self.blink, \
            self.reverse
        return p


class TerminalScreen:
    """What the caller sees. Not thread-safe: the kit holds a lock around it."""

    def __init__(self, utf8=False):
        self.utf8 = self._utf8 = utf8
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self._telnet = 0
        self._state = "ground"
        self._params = ""
        self._pen = _Pen()
        self._saved = (0, 0, _Pen())
        self._row = self._col = 0
        self._wrap_pending = False
        self._cells = [[self._blank() for _ in range(COLUMNS)] for _ in range(ROWS)]
        self.received = bytearray()
        self.answers = bytearray()  # what the terminal says back: cursor reports

    def _blank(self):
        return (" ", self._pen.copy() if hasattr(self, "_pen") else _Pen())

    # --- Bytes in ----------------------------------------------------------

    def take(self, data):
        plain = bytearray()
        for b in data:
            if self._telnet_byte(b):
                plain.append(b)
        self.received += plain
        text = self._decoder.decode(bytes(plain)) if self._utf8 else self._cp437(plain)
        for ch in text:
            self._char(ch)

    @staticmethod
    def _cp437(plain):
        # Control bytes stay controls; 80h-FFh are the code page's glyphs.
        return "".join(chr(b) if b < 0x80 else bytes([b]).decode("cp437") for b in plain)

    def _telnet_byte(self, b):
        """True when the byte is the caller's, not the line's."""
        t = self._telnet
        if t == 0:
            if b == _IAC:
                self._telnet = 1
                return False
            return True
        if t == 1:  # after IAC
            if b == _IAC:
                self._telnet = 0
                return True
            self._telnet = 3 if b == _SB else 2 if _WILL <= b <= _DONT else 0
            return False
        if t == 2:  # the option of a negotiation
            self._telnet = 0
            return False
        if t == 3:  # a subnegotiation, to IAC SE
            if b == _IAC:
                self._telnet = 4
            return False
        self._telnet = 0 if b == _SE else 3
        return False

    # --- The parser --------------------------------------------------------

    def _char(self, ch):
        o = ord(ch)
        if o == 0x1B:
            self._state, self._params = "esc", ""
            return
        state = self._state
        if state == "esc":
            self._escape(ch)
            return
        if state == "csi":
            if 0x20 <= o <= 0x3F:
                self._params += ch
            elif 0x40 <= o <= 0x7E:
                self._state = "ground"
                self._csi(ch, self._params)
            elif o < 0x20:
                self._control(o)
            else:
                self._state = "ground"
            return
        if state == "string":  # OSC, DCS and the like, to BEL or ST
            if o == 0x07 or o == 0x9C:
                self._state = "ground"
            return
        if o < 0x20 or o == 0x7F:
            self._control(o)
        else:
            self._put(ch)

    def _escape(self, ch):
        self._state = "ground"
        if ch == "[":
            self._state, self._params = "csi", ""
        elif ch in "]PX^_":
            self._state = "string"
        elif ch == "7":
            self._saved = (self._row, self._col, self._pen.copy())
        elif ch == "8":
            self._restore()
        elif ch == "D":
            self._line_feed()
        elif ch == "E":
            self._col = 0
            self._line_feed()
        elif ch == "M":
            if self._row == 0:
                self._scroll_down(1)
            else:
                self._row -= 1
        elif ch == "c":
            self.__init__(self._utf8)

    def _control(self, o):
        if o == 0x0D:
            self._col, self._wrap_pending = 0, False
        elif o in (0x0A, 0x0B, 0x0C):
            self._line_feed()
        elif o == 0x08:
            if self._col > 0:
                self._col -= 1
            self._wrap_pending = False
        elif o == 0x09:
            self._col = min(COLUMNS - 1, (self._col // 8 + 1) * 8)

    def _put(self, ch):
        if self._wrap_pending:
            self._col, self._wrap_pending = 0, False
            self._line_feed()
        self._cells[self._row][self._col] = (ch, self._pen.copy())
        if self._col == COLUMNS - 1:
            self._wrap_pending = True
        else:
            self._col += 1

    def _line_feed(self):
        self._wrap_pending = False
        if self._row == ROWS - 1:
            self._scroll_up(1)
        else:
            self._row += 1

    def _scroll_up(self, n):
        for _ in range(min(n, ROWS)):
            del self._cells[0]
            self._cells.append([self._blank() for _ in range(COLUMNS)])

    def _scroll_down(self, n):
        for _ in range(min(n, ROWS)):
            del self._cells[-1]
            self._cells.insert(0, [self._blank() for _ in range(COLUMNS)])

    def _restore(self):
        self._row, self._col, pen = self._saved
        self._pen = pen.copy()
        self._wrap_pending = False

    def _csi(self, final, params):
        private = params[:1] in ("?", ">", "=", "<")
        if private:
            return  # modes and queries: nothing on the screen
        numbers = []
        for p in params.split(";") if params else []:
            try:
                numbers.append(int(p) if p else 0)
            except ValueError:
                numbers.append(0)

        def arg(i, default=1):
            return numbers[i] if i < len(numbers) and numbers[i] > 0 else default

        if final == "n" and numbers == [6]:
            # A cursor-position report, as a real terminal answers it.
            self.answers += f"\x1b[{self._row + 1};{self._col + 1}R".encode("ascii")
            return
        self._wrap_pending = False
        if final == "A":
            self._row = max(0, self._row - arg(0))
        elif final == "B":
            self._row = min(ROWS - 1, self._row + arg(0))
        elif final == "C":
            self._col = min(COLUMNS - 1, self._col + arg(0))
        elif final == "D":
            self._col = max(0, self._col - arg(0))
        elif final in "Hf":
            self._row = min(ROWS, arg(0)) - 1
            self._col = min(COLUMNS, arg(1)) - 1
        elif final == "G":
            self._col = min(COLUMNS, arg(0)) - 1
        elif final == "d":
            self._row = min(ROWS, arg(0)) - 1
        elif final == "J":
            self._erase_display(numbers[0] if numbers else 0)
        elif final == "K":
            self._erase_line(numbers[0] if numbers else 0)
        elif final == "m":
            self._sgr(numbers or [0])
        elif final == "s":
            self._saved = (self._row, self._col, self._pen.copy())
        elif final == "u":
            self._restore()
        elif final == "L":
            for _ in range(min(arg(0), ROWS - self._row)):
                del self._cells[-1]
                self._cells.insert(self._row, [self._blank() for _ in range(COLUMNS)])
        elif final == "M":
            for _ in range(min(arg(0), ROWS - self._row)):
                del self._cells[self._row]
                self._cells.append([self._blank() for _ in range(COLUMNS)])
        elif final == "P":
            line = self._cells[self._row]
            for _ in range(min(arg(0), COLUMNS - self._col)):
                del line[self._col]
                line.append(self._blank())
        elif final == "@":
            line = self._cells[self._row]
            for _ in range(min(arg(0), COLUMNS - self._col)):
                line.insert(self._col, self._blank())
                del line[COLUMNS]
        elif final == "X":
            for col in range(self._col, min(COLUMNS, self._col + arg(0))):
                self._cells[self._row][col] = self._blank()
        elif final == "S":
            self._scroll_up(arg(0))
        elif final == "T":
            self._scroll_down(arg(0))

    def _erase_display(self, mode):
        if mode == 0:
            self._erase_line(0)
            rows = range(self._row + 1, ROWS)
        elif mode == 1:
            self._erase_line(1)
            rows = range(0, self._row)
        else:
            rows = range(ROWS)
        for r in rows:
            self._cells[r] = [self._blank() for _ in range(COLUMNS)]

    def _erase_line(self, mode):
        if mode == 0:
            columns = range(self._col, COLUMNS)
        elif mode == 1:
            columns = range(0, self._col + 1)
        else:
            columns = range(COLUMNS)
        for col in columns:
            self._cells[self._row][col] = self._blank()

    def _sgr(self, numbers):
        pen = self._pen
        for n in numbers:
            if n == 0:
                self._pen = pen = _Pen()
            elif n == 1:
                pen.bold = True
            elif n in (2, 22):
                pen.bold = False
            elif n in (5, 6):
                pen.blink = True
            elif n == 25:
                pen.blink = False
            elif n == 7:
                pen.reverse = True
            elif n == 27:
                pen.reverse = False
            elif 30 <= n <= 37:
                pen.fg = n - 30
            elif n == 39:
                pen.fg = 7
            elif 40 <= n <= 47:
                pen.bg = n - 40
            elif n == 49:
                pen.bg = 0
            elif 90 <= n <= 97:
                pen.fg = n - 90 + 8
            elif 100 <= n <= 107:
                pen.bg = n - 100 + 8

    # --- Read back ---------------------------------------------------------

    def row(self, row):
        """Row 1-25 as text, without trailing blanks ("" outside the screen)."""
        if not 1 <= row <= ROWS:
            return ""
        return "".join(ch for ch, _ in self._cells[row - 1]).rstrip(" ")

    def cell_at(self, row, column):
        if not (1 <= row <= ROWS and 1 <= column <= COLUMNS):
            return Cell()
        ch, pen = self._cells[row - 1][column - 1]
        fg = pen.fg + 8 if pen.bold and pen.fg < 8 else pen.fg
        bg = pen.bg
        if pen.reverse:
            fg, bg = bg, fg
        return Cell(ch, fg, bg, pen.blink)

    def cursor(self):
        """(row, column), 1-based."""
        return self._row + 1, self._col + 1

    def shows(self, text):
        """True when `text` is on the screen or in what came, decoded."""
        received = self.received.decode("utf-8", "replace") if self._utf8 else \
            self._cp437(self.received)
        if text in received:
            return True
        return any(text in self.row(r) for r in range(1, ROWS + 1))
