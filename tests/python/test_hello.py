"""The Python hello door through the Python test kit, beside the C++ one:
the greeting by name in yellow, the question, the display file with its
More prompt, the log line and the who's-online text, the record written
back; a DOOR32.SYS call; a UTF-8 caller."""
import pytest

from conftest import built
from moki.testing import DoorRun, TestNode


@pytest.fixture(params=["python", "c++"])
def hello(request, hello_py):
    return hello_py if request.param == "python" else built("MOKI_TEST_HELLO_BINARY")


def test_greets_asks_shows_the_file_and_logs(hello):
    with TestNode(screen_length=5) as node:
        node.write_file("HELLO.ASC", "".join(f"hello line {i}\r\n" for i in range(1, 7)))
        with DoorRun(node, hello) as door:
            assert door.connected()
            assert door.wait_for("Hello, Demo! Welcome to the hello door."), door.stderr()
            assert door.cell_at(1, 1).foreground == 11  # yellow: bright "3" in ANSI terms
            assert node.read_file("UserDoes.1") == b"Saying hello\r\n"
            door.type("te`al\r")
            assert door.wait_for("te`al it is."), door.received()
            # Five rows a screen: four lines, then the More prompt.
            assert door.wait_for("Continue? [Yes/no/=]"), door.received()
            assert b"hello line 5" not in door.received()
            door.type("\r")
            assert door.wait_for("hello line 6")
            assert door.wait_for("Press any key to go back to the BBS.")
            door.type(" ")
            assert door.wait() == 0, door.stderr()
        assert "Hello door: favourite colour te`al" in node.log()
        assert node.read_file("UserDoes.1") == b""
        record = node.record()
        assert (record.user_name, record.time_left) == ("Demo Caller", 60)


def test_takes_the_call_from_a_door32_sys(hello):
    with TestNode(bbs="door32") as node, \
            DoorRun(node, hello, arguments=[node.path_of("DOOR32.SYS")]) as door:
        assert door.wait_for("Hello, Demo!"), door.stderr()
        door.type("blue\r ")
        assert door.wait() == 0, door.stderr()


def test_a_cp437_caller_types_in_its_code_page(hello):
    with TestNode() as node, DoorRun(node, hello) as door:
        assert door.wait_for("What is your favourite colour?"), door.received()
        door.type("grün\r")
        assert door.wait_for("grün it is."), door.received()
        door.type(" ")
        assert door.wait() == 0, door.stderr()
        assert "favourite colour grün" in node.log()


def test_a_utf8_caller_sees_and_types_the_box_characters(hello):
    with TestNode() as node:
        node.write_file("HELLO.ASC", b"\xc9\xcd\xbb box\r\n")
        with DoorRun(node, hello, environment={"MOKI_CHARSET": "utf8"}) as door:
            assert door.wait_for("What is your favourite colour?"), door.received()
            door.type("grün\r")
            assert door.wait_for("Press any key"), door.received()
            assert door.row(3) == "grün it is."
            assert door.row(4) == "╔═╗ box"
            door.type(" ")
            assert door.wait() == 0, door.stderr()
        assert "favourite colour grün" in node.log()


def test_answers_help_and_version_as_the_cpp_doors_do(hello_py):
    import subprocess
    import sys
    version = subprocess.run([sys.executable, hello_py, "--version"], capture_output=True,
                             text=True)
    assert (version.returncode, version.stdout) == (0, "hello 1.0 (MOKI v3.00)\n")
    usage = subprocess.run([sys.executable, hello_py, "--help"], capture_output=True, text=True)
    assert usage.returncode == 0
    assert usage.stdout.startswith("Usage: hello [OPTION]... [DROPFILE | NODE]")
