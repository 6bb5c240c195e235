"""Testing a door end to end from pytest (or any framework), as a caller
and a sysop would use it. Nothing here asserts; waits answer False when
their deadline passes.

    from moki.testing import TestNode, DoorRun

    def test_hello(tmp_path):
        with TestNode() as node, DoorRun(node, "hello.py") as door:
            assert door.wait_for("Hello, Demo!")
            door.type("blue\\r")
            assert door.wait_for("blue it is.")
            door.type(" ")
            assert door.wait() == 0                  # the exit code
            assert node.record().time_left == 60     # EXITINFO.BBS
            assert "Hello door" in node.log()

A Python door (a path ending in .py) runs under this interpreter with this
package; any other program is run as it is. The node is made by the
installed make-demo-node (MOKI_MAKE_DEMO_NODE names another). The caller
is on a loopback TCP connection the door inherits (MOKI_COM1=fd:N, telnet
as a socket speaks it); the sysop's console, when asked, on a
pseudo-terminal of 80 by 25.
"""

import fcntl
import os
import pty
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

from . import _paths
from ._screen import Cell, TerminalScreen

__all__ = ["Cell", "DoorRun", "SessionRecord", "TestNode", "alt", "down", "f", "up"]

_BBS = {"ra": "ra", "door32": "door32", "doorsys": "doorsys", "dorinfo": "dorinfo"}
_TERMINALS = {"plain": "--plain", "ansi": "--ansi", "avatar": "--avatar"}

# EXITINFO.BBS: where the fields the kit reads back lie.
_BAUD, _USER_NAME, _SECURITY, _TIME_LEFT, _WANTS_CHAT, _STATUS_PAGE = 0, 241, 691, 1293, 1317, \
    2263
_EXIT_INFO_SIZE = 2363


def alt(letter):
    """Alt with a letter, as a terminal sends it."""
    return "\x1b" + letter


def f(number):
    """F1 to F10, as an xterm sends them."""
    keys = ["\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~", "\x1b[18~",
            "\x1b[19~", "\x1b[20~", "\x1b[21~"]
    return keys[number - 1] if 1 <= number <= 10 else ""


def up():
    return "\x1b[A"


def down():
    return "\x1b[B"


def _make_demo_node():
    chosen = os.environ.get("MOKI_MAKE_DEMO_NODE")
    if chosen:
        return chosen
    if _paths.BIN_DIR and os.path.exists(os.path.join(_paths.BIN_DIR, "make-demo-node")):
        return os.path.join(_paths.BIN_DIR, "make-demo-node")
    found = shutil.which("make-demo-node")
    if found:
        return found
    raise FileNotFoundError("make-demo-node is not installed beside the moki package nor on "
                            "PATH; name it in MOKI_MAKE_DEMO_NODE")


def _bytes(data):
    return data.encode("utf-8") if isinstance(data, str) else bytes(data)


class SessionRecord:
    """Fields of the session record (EXITINFO.BBS) as the door wrote it back."""

    __slots__ = ("user_name", "baud_rate", "security", "time_left", "status_page", "wants_chat",
                 "bytes")

    def __init__(self, data):
        self.bytes = data
        self.user_name, self.baud_rate, self.security, self.time_left = "", 0, 0, 0
        self.status_page, self.wants_chat = 0, False
        if len(data) < _EXIT_INFO_SIZE:
            return

        def word(at):
            return data[at] | data[at + 1] << 8

        length = min(data[_USER_NAME], 35)
        self.user_name = data[_USER_NAME + 1:_USER_NAME + 1 + length].decode("cp437")
        self.baud_rate = word(_BAUD)
        self.security = word(_SECURITY)
        self.time_left = word(_TIME_LEFT)
        self.status_page = data[_STATUS_PAGE]
        self.wants_chat = data[_WANTS_CHAT] != 0


class TestNode:
    """A node directory in the system's temporary directory, as the BBS
    leaves it for one caller; removed by close() or at the end of a with.

    bbs: "ra" (Config.RA, EXITINFO.BBS ...), "door32", "doorsys" or
    "dorinfo" (that drop file alone: the door must call
    add_drop_file_types). terminal: "plain", "ansi" or "avatar".
    remote_caller False: a local caller, who types at the sysop's console.
    """

    __test__ = False  # not a test class, for pytest

    def __init__(self, bbs="ra", terminal="ansi", user_name="Demo Caller", time_left=60,
                 security=100, screen_length=24, language_file="", remote_caller=True):
        if bbs not in _BBS:
            raise ValueError(f"bbs must be one of {', '.join(_BBS)}, not {bbs!r}")
        if terminal not in _TERMINALS:
            raise ValueError(f"terminal must be one of {', '.join(_TERMINALS)}, not {terminal!r}")
        self.bbs, self.terminal, self.remote_caller = bbs, terminal, remote_caller
        self.path = tempfile.mkdtemp(prefix="moki-node-")
        command = [_make_demo_node(), self.path, "--bbs", _BBS[bbs], _TERMINALS[terminal],
                   "--user", user_name, "--time-left", str(time_left), "--security",
                   str(security), "--lines", str(screen_length),
                   "--baud", "38400" if remote_caller else "0",
                   "--com", "1" if remote_caller else "0"]
        if language_file:
            command += ["--language", language_file]
        made = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if made.returncode != 0:
            self.close()
            raise RuntimeError("make-demo-node failed: " + made.stderr.decode(errors="replace"))

    def close(self):
        if self.path:
            shutil.rmtree(self.path, ignore_errors=True)
            self.path = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()

    def path_of(self, name):
        return os.path.join(self.path, name)

    def write_file(self, name, content):
        """Writes a file into the node: str in CP437, as the BBS's files
        hold text; bytes as they stand."""
        data = content.encode("cp437", "replace") if isinstance(content, str) else bytes(content)
        with open(self.path_of(name), "wb") as out:
            out.write(data)

    def read_file(self, name):
        """The file's bytes, b"" when it is not there."""
        try:
            with open(self.path_of(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def log(self):
        """The BBS's system log (RA1.LOG), decoded from CP437."""
        return self.read_file("RA1.LOG").decode("cp437")

    def record(self):
        """EXITINFO.BBS as it is now."""
        return SessionRecord(self.read_file("EXITINFO.BBS"))


class _Reader(threading.Thread):
    """Reads one descriptor into a screen and wakes every waiter on arrival."""

    def __init__(self, fd, screen, changed, answer_back=False):
        super().__init__(daemon=True)
        self.fd, self.screen, self.changed = fd, screen, changed
        self.answer_back = answer_back  # the caller's terminal answers what it is asked
        self.ended = False
        self.start()

    def run(self):
        try:
            while True:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                with self.changed:
                    self.screen.take(data)
                    answers, self.screen.answers = bytes(self.screen.answers), bytearray()
                    self.changed.notify_all()
                if answers and self.answer_back:
                    try:
                        os.write(self.fd, answers)
                    except OSError:
                        pass
        finally:
            with self.changed:
                self.ended = True
                self.changed.notify_all()


class DoorRun:
    """The door program started in the node with the caller connected; with
    sysop_console the sysop's console on a pty. environment is added to
    the door's (MOKI_CHARSET=utf8 makes the caller's terminal UTF-8).
    Killed at close() or the end of a with, if still running."""

    __test__ = False

    def __init__(self, node, program, arguments=(), sysop_console=False, environment=None):
        self.node = node
        self._changed = threading.Condition()
        environment = dict(environment or {})
        charset = environment.get("MOKI_CHARSET", "").lower()
        self._caller_screen = TerminalScreen(utf8=charset in ("utf8", "utf-8"))
        self._sysop_screen = TerminalScreen(utf8=True)
        self._stderr_path = node.path_of(".stderr")
        self._process = None
        self._caller = self._console = self._console_slave = None
        self._readers = []
        self._exit_code = None

        env = {"PATH": "/usr/bin:/bin", "MOKI_CONSOLE": "none", "MOKI_MONITOR": "off"}
        program = os.path.abspath(program) if os.sep in program else program
        argv = [program]
        if program.endswith(".py"):
            # The door runs on this interpreter, with this package and library.
            argv = [sys.executable, program]
            package_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
            env["PYTHONPATH"] = os.pathsep.join(
                p for p in (package_root, os.environ.get("PYTHONPATH")) if p)
            for name in ("MOKI_LIBRARY", "PYTHONDONTWRITEBYTECODE"):
                if name in os.environ:
                    env[name] = os.environ[name]
        argv += [str(a) for a in arguments]

        passed = []
        door_side = None
        if node.remote_caller:
            self._caller, door_side = _connected_pair()
            passed = [door_side.fileno()]
            env["MOKI_COM1"] = f"fd:{door_side.fileno()}"
        console_slave = None
        if sysop_console:
            master, console_slave = pty.openpty()
            fcntl.ioctl(console_slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            self._console = master
            env["MOKI_CONSOLE"] = os.ttyname(console_slave)
            env["TERM"] = "xterm"
        env.update(environment)

        self._console_slave = console_slave
        stderr = open(self._stderr_path, "wb")
        try:
            self._process = subprocess.Popen(
                argv, cwd=node.path, env=env, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True,
                pass_fds=passed)
        except BaseException:
            self.close()
            raise
        finally:
            stderr.close()
            if door_side is not None:
                door_side.close()
        # The console slave stays open here while the door runs: a pty whose
        # other side no one holds reads as hung up.
        if self._caller is not None:
            self._readers.append(_Reader(self._caller.fileno(), self._caller_screen,
                                         self._changed, answer_back=True))
        self._console_reader = None
        if self._console is not None:
            self._console_reader = _Reader(self._console, self._sysop_screen, self._changed)
            self._readers.append(self._console_reader)
        self._door_ended = False
        # Opened before anything can reap the door.
        pidfd = os.pidfd_open(self._process.pid)
        threading.Thread(target=self._watch_end, args=(pidfd,), daemon=True).start()

    def _watch_end(self, pidfd):
        # The process's descriptor becomes readable when it ends (it is left
        # to wait() to reap): a wait for text gives up then.
        try:
            select.select([pidfd], [], [])
        finally:
            os.close(pidfd)
        with self._changed:
            self._door_ended = True
            self._changed.notify_all()

    def _nothing_more_comes(self):
        # The console's pty is held open here, so only the door's end and the
        # caller's line closing say that the screens are final.
        return self._door_ended and all(r.ended for r in self._readers
                                        if r is not self._console_reader)

    # --- Life --------------------------------------------------------------

    def close(self):
        if self._process is not None and self._process.poll() is None:
            self._process.kill()
            self._process.wait()
        # Each reader sees its end: the caller's line shut, the console's
        # pty without its other side. The descriptors go after the readers.
        if self._caller is not None:
            try:
                self._caller.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        if self._console_slave is not None:
            os.close(self._console_slave)
            self._console_slave = None
        for reader in self._readers:
            reader.join(5)
        self._readers = []
        if self._console is not None:
            os.close(self._console)
            self._console = None
        if self._caller is not None:
            self._caller.close()
            self._caller = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        # A run left open is not left running.
        process = getattr(self, "_process", None)
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()

    def connected(self):
        """True when the caller is on line (or the node has a local caller)."""
        return self._caller is not None or not self.node.remote_caller

    # --- Keys --------------------------------------------------------------

    def type(self, keys):
        """Keys of the caller: str as the caller's terminal sends it (CP437,
        or UTF-8 with MOKI_CHARSET=utf8), bytes as they stand."""
        if self._caller is None:
            return
        if isinstance(keys, str):
            keys = keys.encode("utf-8" if self._caller_screen.utf8 else "cp437", "replace")
        self._caller.sendall(bytes(keys))

    def sysop_types(self, keys):
        """Keys at the sysop's console (a UTF-8 terminal)."""
        if self._console is not None:
            data = _bytes(keys)
            while data:
                data = data[os.write(self._console, data):]

    def hang_up(self):
        """The caller hangs up."""
        if self._caller is not None:
            self._caller.shutdown(socket.SHUT_RDWR)

    # --- Waits: each wakes when something arrives --------------------------

    def _wait_until(self, done, deadline):
        end = time.monotonic() + deadline
        with self._changed:
            while not done():
                left = end - time.monotonic()
                if left <= 0 or self._nothing_more_comes():
                    return done()
                self._changed.wait(left)
            return True

    def wait_for(self, text, deadline=20.0):
        """Waits until `text` is on the caller's screen (or in what it got)."""
        return self._wait_until(lambda: self._caller_screen.shows(text), deadline)

    def wait_for_row(self, row, text, deadline=20.0):
        """Waits until row `row` (1 to 25) of the caller's screen holds `text`."""
        return self._wait_until(lambda: text in self._caller_screen.row(row), deadline)

    def wait_for_sysop(self, text, deadline=20.0):
        """The same on the sysop's local screen."""
        return self._wait_until(lambda: self._sysop_screen.shows(text), deadline)

    # --- Screens -----------------------------------------------------------

    def row(self, row):
        """Row 1-25 of the caller's screen, without trailing blanks."""
        with self._changed:
            return self._caller_screen.row(row)

    def cell_at(self, row, column):
        """One cell of the caller's screen, as a Cell."""
        with self._changed:
            return self._caller_screen.cell_at(row, column)

    def received(self):
        """Every byte the caller received, telnet commands taken out."""
        with self._changed:
            return bytes(self._caller_screen.received)

    def sysop_row(self, row):
        with self._changed:
            return self._sysop_screen.row(row)

    # --- The end -----------------------------------------------------------

    def wait(self, deadline=30.0):
        """Waits for the door to end: its exit code, or -1 when it had to be
        killed at the deadline or died of a signal."""
        if self._exit_code is not None:
            return self._exit_code
        # The process's descriptor becomes readable when it ends.
        ended = self._process.poll() is not None
        if not ended:
            pidfd = os.pidfd_open(self._process.pid)
            try:
                ended = bool(select.select([pidfd], [], [], max(0.0, deadline))[0])
            finally:
                os.close(pidfd)
        if not ended:
            self._process.kill()
        code = self._process.wait()
        if not ended:
            code = -1
        self._exit_code = code if code >= 0 else -1
        return self._exit_code

    def stderr(self):
        """What the door wrote on its standard error."""
        try:
            with open(self._stderr_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""


def _connected_pair():
    """Both ends of a loopback TCP connection: the caller's and the door's."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        caller = socket.create_connection(listener.getsockname())
        door, _ = listener.accept()
    caller.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return caller, door
