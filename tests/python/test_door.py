"""The door API from Python, on a real door run: bad arguments answered as
Python errors, the end of a session unwinding the body, a Python exception
ending the door as a run-time error, hooks as Python callables, a door
used after run_door."""
import subprocess
import sys

from moki.testing import DoorRun, TestNode, alt


def run_probe(probe_py, mode, **options):
    node = TestNode()
    door = DoorRun(node, probe_py, environment={"PROBE": mode}, **options)
    return node, door


def test_a_wrong_type_or_value_or_thread_is_a_python_error_and_the_door_goes_on(probe_py):
    node, door = run_probe(probe_py, "errors")
    with node, door:
        assert door.wait_for("errors done"), door.stderr()
        text = door.received().decode("cp437")
        for expected in ["write int: TypeError: text must be str or bytes, not int",
                         "write_line None: TypeError: text must be str or bytes, not NoneType",
                         "colour text: TypeError: colour must be an int, not str",
                         "colour 99: ValueError: colour must be 0 to 31, not 99",
                         "cursor 0: ValueError: column must be 1 to 80, not 0",
                         "hook not callable: TypeError: a hook must be callable, not int",
                         "repeat two: ValueError: ch must be one character, not 2",
                         "thread: a Door is used only from the thread that runs the door",
                         # A character CP437 lacks goes as "?".
                         "unknown ? and \u2554\u2550\u2557 and \u2591 bytes",
                         "facts Demo Caller 60 True",
                         "environment 'errors' None"]:
            assert expected in text, text
        door.type(" ")
        assert door.wait() == 0, door.stderr()
        assert "closed: DoorClosed: the door has ended" in door.stderr()


def test_the_end_unwinds_the_body_past_except_exception_and_writes_the_session_back(probe_py):
    node, door = run_probe(probe_py, "end")
    with node, door:
        assert door.wait_for("hang up now"), door.stderr()
        door.hang_up()
        assert door.wait() == 0, door.stderr()
        log = node.log()
        assert "swallowed by except Exception" not in log
        assert log.index("with block left by SessionEnded") < log.index("finally ran"), log
        assert "Carrier lost." in log
        assert node.read_file("UserDoes.1") == b""  # the exit handler ran
        assert node.record().time_left == 60


def test_a_python_exception_ends_the_door_as_run_time_error_217_with_its_text(probe_py):
    node, door = run_probe(probe_py, "raise")
    with node, door:
        assert door.wait_for("raising")
        assert door.wait() == 217, door.stderr()
        log = node.log()
        assert "Door stopped by an exception: KeyError: 'no such key' (probe.py line" in log, log
        assert "Door stopped by an exception: KeyError" in door.stderr()
        assert node.record().user_name == "Demo Caller"  # written back
        assert node.read_file("UserDoes.1") == b""


def test_sys_exit_in_the_body_is_the_doors_exit_code(probe_py):
    node, door = run_probe(probe_py, "exit")
    with node, door:
        assert door.wait() == 7, door.stderr()


def test_hooks_run_python_on_the_doors_thread_and_an_exception_in_one_ends_the_door(probe_py):
    node, door = run_probe(probe_py, "hooks", sysop_console=True)
    with node, door:
        assert door.wait_for("hooks ready"), door.stderr()
        text = door.received().decode("cp437")
        assert "time hook got [5]; inactivity 1 False, 3 True" in text, text
        assert "Alt-C slot held" in text
        assert "held 4, then 3" in text, text
        door.sysop_types(alt("c"))
        assert door.wait_for("Alt-C pressed 1"), door.received()
        door.sysop_types(alt("c"))
        assert door.wait_for("Alt-C pressed 2"), door.received()
        door.sysop_types(alt("d"))  # 1 / 0
        assert door.wait() == 217, door.stderr()
        assert "Door stopped by an exception: ZeroDivisionError: division by zero" in node.log()


def test_help_version_and_check_are_the_runtimes(probe_py):
    def run(*arguments, cwd=None):
        return subprocess.run([sys.executable, probe_py, *arguments], capture_output=True,
                              text=True, cwd=cwd)

    assert run("--help").stdout == "probe: a door for tests\n"
    assert run("--version").stdout == "probe 2.5 (MOKI v3.00)\n"
    with TestNode() as node:
        check = run("--check", cwd=node.path)
        assert check.returncode == 1, check.stdout + check.stderr
        assert "probe.cfg" in check.stdout, check.stdout  # the door's own file, missing
        node.write_file("probe.cfg", "")
        check = run("--check", cwd=node.path)
        assert check.returncode == 0, check.stdout + check.stderr


def test_help_documents_every_method_of_the_door():
    import inspect

    import moki
    undocumented = [name for name, member in inspect.getmembers(moki.Door, callable)
                    if not name.startswith("_") and not (member.__doc__ or "").strip()]
    assert undocumented == []


def test_the_doors_own_files_and_the_kit_options(probe_py):
    node, door = run_probe(probe_py, "files")
    with node, door:
        node.write_file("probe.txt", "first\r\nsecond\nthird\x1alost")
        assert door.wait_for("files done"), door.stderr()
        text = door.received().decode("cp437")
        assert "lines first | second | third" in text
        assert "missing None 2" in text
        assert "grave codes True, stop keys sS" in text
        assert "now False 'p'" in text
        door.type(" ")
        assert door.wait() == 0, door.stderr()
        # Closed with the body: it outlives no runtime.
        assert "file: DoorClosed: the door has ended" in door.stderr()


def test_a_bbs_type_of_the_doors_own_detects_and_writes_back(probe_py):
    node = TestNode(bbs="door32")  # no RemoteAccess to find first
    door = DoorRun(node, probe_py, environment={"PROBE": "bbs"})
    with node, door:
        assert door.wait() == 0, door.stderr()
        assert node.read_file("probe-result") == b"bbs type 1 asked ['detect'] detected Probe BBS"
        assert node.read_file("written-back") == b"by the probe\n"  # once
