"""Which libmoki the package loads, and what it says at import when the
library is missing, is another program, or is too old."""
import os
import subprocess
import sys

import pytest

from conftest import built
from moki import _library


def import_with(library):
    env = dict(os.environ, MOKI_LIBRARY=library)
    return subprocess.run([sys.executable, "-c", "import moki"], capture_output=True, text=True,
                          env=env)


@pytest.mark.parametrize("found, problem", [
    ("3.1.0", None),
    ("3.1.7", None),
    ("3.4.0", None),
    ("3.0.9", "it is version 3.0.9; this package needs 3.1.0 or a later 3.x"),
    ("4.0.0", "it is version 4.0.0; this package needs 3.1.0 or a later 3.x"),
    ("2.9.9", "it is version 2.9.9; this package needs 3.1.0 or a later 3.x"),
    ("three", "its version is 'three', not one this package reads; it needs 3.1.0"),
])
def test_the_version_needed(found, problem):
    assert _library.check_version(found, (3, 1, 0)) == problem


def test_a_missing_library_is_told_with_where_it_was_looked_for():
    answer = import_with("/nonexistent/libmoki.so.3")
    assert answer.returncode != 0
    assert "moki.LibraryError: moki: libmoki.so.3 cannot be loaded" in answer.stderr
    assert "/nonexistent/libmoki.so.3 (MOKI_LIBRARY): not there" in answer.stderr


def test_a_too_old_library_is_told_with_the_version_found_and_needed():
    answer = import_with(built("MOKI_TEST_OLD_LIBRARY"))
    assert "it is version 3.0.2; this package needs 3.1.0 or a later 3.x" in answer.stderr


def test_a_library_without_moki_version_is_told_as_too_old():
    answer = import_with("libc.so.6")
    assert "has no moki_version: it is older than 3.1.0" in answer.stderr


def test_the_install_comes_before_the_loaders_search(monkeypatch):
    monkeypatch.delenv("MOKI_LIBRARY", raising=False)
    monkeypatch.setattr(_library._paths, "LIBRARY_DIR", "/opt/moki/lib")
    assert _library.candidates() == [("/opt/moki/lib/libmoki.so.3", "the install"),
                                     ("libmoki.so.3", "the system's library path")]
    monkeypatch.setenv("MOKI_LIBRARY", "/elsewhere/libmoki.so.3")
    assert _library.candidates() == [("/elsewhere/libmoki.so.3", "MOKI_LIBRARY")]


def test_every_call_of_the_c_interface_is_bound():
    import re

    from conftest import SOURCE
    with open(os.path.join(SOURCE, "include", "moki", "moki.h")) as header:
        declared = set(re.findall(r"MOKI_API[^;(]*?\b(moki_\w+)\s*\(", header.read()))
    # printf is formatted in Python (Door.print); the version is read at load.
    unbound = declared - set(_library.PROTOTYPES) - {"moki_printf", "moki_vprintf", "moki_version"}
    assert unbound == set()
